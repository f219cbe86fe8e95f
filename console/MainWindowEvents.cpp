/*
 * Turns the events of automatic correction into texts and control states of the main window. The
 * class keeps nothing but a reference to its MainWindowView, which must outlive it, and passes
 * each event straight on. Started and Stopped are a pair: one closes the setting controls and
 * changes the button's caption, the other undoes both.
 */
#include "console/MainWindowEvents.h"

#include <cstdint>

#include "console/ConsoleText.h"
#include "correction/CorrectionText.h"
#include "res/ControlIds.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

using namespace main_window;

// The controls that change the settings or start something besides Timing Test:
// closed while automatic correction runs.
constexpr int kSettingControls[] = {kIntervalEdit,      kUnitBox,          kAutoStartBox,
                                    kFindCardButton,    kTimingTestButton, kModeBox,
                                    kViewResultsButton, kCardListButton};

}  // namespace

void MainWindowEvents::Ticked(const std::tm& now, std::optional<std::chrono::seconds> left,
                              bool synchronised) {
    // The test is for presence, not for the value: a left of 0 seconds still shows the countdown,
    // and only an empty left shows the stopped text.
    m_window.SetTimeLine(
        left ? FormatText(kFmtCountdown, TimeText(now, "%X "), static_cast<int>(left->count()))
             : FormatText(kFmtTimeStopped, TimeText(now, "%X")));
    m_window.SetClockWarning(synchronised ? std::string() : LoadResString(kMsgClockUnsynchronised));
}

void MainWindowEvents::Started(CorrectionMode mode) {
    m_window.SetAutoCorrectCaption(LoadResString(kTextStopCorrect));
    EnableSettings(false);
    m_window.SetStatusLine(CorrectionText(mode, kMsgBroadcastWaiting));
}

void MainWindowEvents::Stopped() {
    m_window.SetAutoCorrectCaption(LoadResString(kTextAutoCorrect));
    EnableSettings(true);
    m_window.SetStatusLine(LoadResString(kMsgCorrectStopped));
}

// The reset comes last, so that the interval edit takes the focus after the warning and not before
// it.
void MainWindowEvents::IntervalRefused() {
    m_window.ShowWarning(kMsgIntervalTooShort, kCaptionWarning);
    m_window.ResetIntervalText();
}

// The card list and its results matter only in IP mode.
void MainWindowEvents::ModeChanged(CorrectionMode mode) {
    m_window.EnableControl(kCardListButton, mode != CorrectionMode::Broadcast);
    m_window.EnableControl(kViewResultsButton, mode != CorrectionMode::Broadcast);
}

void MainWindowEvents::CorrectionSent(CorrectionMode mode) {
    m_window.SetStatusLine(CorrectionText(mode, kMsgBroadcastSent));
}

void MainWindowEvents::Skipped(SkipReason reason) {
    // Every reason but PassUnderWay ends in the unsynchronised text, so a new reason needs a
    // branch of its own.
    if (reason == SkipReason::PassUnderWay) {
        m_window.ShowWarning(kMsgDontClickTwice, kCaptionTip);
    } else {
        m_window.SetStatusLine(LoadResString(kMsgSkippedUnsynchronised));
    }
}

// A pass over no card is an empty card list: the line says so, and where cards are
// added, in place of three zeros.
void MainWindowEvents::PassCounted(const PassCounts& counts) {
    if (counts == PassCounts{}) {
        m_window.SetStatusLine(LoadResString(kMsgCardListEmpty));
        return;
    }
    m_window.SetStatusLine(FormatText(kFmtPassCounts, static_cast<int>(counts.correcting),
                                      static_cast<int>(counts.succeeded),
                                      static_cast<int>(counts.failed)));
}

std::string MainWindowEvents::InitialTimeLine(const std::tm& now) {
    return LoadResString(kTextCurrentTime) + TimeText(now, "%X ") + LoadResString(kTextStopCorrect);
}

// Closing and reopening go over the same list, so a control added to kSettingControls is covered
// both ways.
void MainWindowEvents::EnableSettings(bool enable) {
    for (const int id : kSettingControls) {
        m_window.EnableControl(id, enable);
    }
}
