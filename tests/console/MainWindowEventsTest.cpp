/*
 * Checks how events of the correction service become what the main window shows. Each test sends
 * events to a MainWindowEvents object, which calls a recording view, and then compares the view's
 * last texts, control states and warnings with the string table. Every test runs once in English
 * and once in Chinese, so expected texts are looked up at run time and not written out. The events
 * build on the same view, so a later check within a test may depend on an earlier event.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/MainWindowEvents.h"
#include "res/ControlIds.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

using namespace main_window;

// What the window shows: the last text of each line and which controls take input.
class RecordedView : public MainWindowView {
public:
    void SetTimeLine(const std::string& text) override { timeLine = text; }
    void SetClockWarning(const std::string& text) override { clockWarning = text; }
    void SetStatusLine(const std::string& text) override { statusLine = text; }
    void SetAutoCorrectCaption(const std::string& text) override { caption = text; }
    // Only controls that were touched get an entry. A lookup with at() therefore throws for a
    // control the events never set, instead of passing as disabled.
    void EnableControl(int id, bool enable) override { enabled[id] = enable; }
    void ShowWarning(int textId, int captionId) override {
        warnings.push_back({textId, captionId});
    }
    void ResetIntervalText() override { ++intervalResets; }

    std::string timeLine, clockWarning, statusLine, caption;
    std::map<int, bool> enabled;
    std::vector<std::pair<int, int>> warnings;
    int intervalResets = 0;
};

class MainWindowEventsTest : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override { SetLanguage(GetParam()); }
    // The language is shared by the whole test program, so it goes back to English for tests that
    // follow.
    void TearDown() override { SetLanguage(Language::English); }

    RecordedView view;
    MainWindowEvents events{view};
};

constexpr int kSettingControls[] = {kIntervalEdit,      kUnitBox,          kAutoStartBox,
                                    kFindCardButton,    kTimingTestButton, kModeBox,
                                    kViewResultsButton, kCardListButton};

TEST_P(MainWindowEventsTest, StartClosesTheSettingsAndStopOpensThem) {
    events.Started(CorrectionMode::Ip);
    EXPECT_EQ(view.caption, LoadResString(570));
    for (const int id : kSettingControls) {
        EXPECT_FALSE(view.enabled.at(id)) << id;
    }
    // The button that starts automatic correction also stops it, so no event may touch it; a
    // missing entry proves that, where a value of true would not.
    EXPECT_FALSE(view.enabled.contains(kAutoCorrectButton));
    EXPECT_EQ(view.statusLine, LoadResString(567));

    events.Stopped();
    EXPECT_EQ(view.caption, LoadResString(568));
    for (const int id : kSettingControls) {
        EXPECT_TRUE(view.enabled.at(id)) << id;
    }
    EXPECT_EQ(view.statusLine, LoadResString(569));
}

TEST_P(MainWindowEventsTest, TheCardListButtonsTakeInputInIpModeOnly) {
    const struct {
        CorrectionMode mode;
        bool enabled;
    } cases[] = {{CorrectionMode::Broadcast, false},
                 {CorrectionMode::Ip, true},
                 {CorrectionMode::None, true}};
    // The order matters: broadcast disables both buttons first, so the IP case shows that they are
    // really enabled again.
    for (const auto& each : cases) {
        events.ModeChanged(each.mode);
        EXPECT_EQ(view.enabled.at(kCardListButton), each.enabled) << ModeName(each.mode);
        EXPECT_EQ(view.enabled.at(kViewResultsButton), each.enabled) << ModeName(each.mode);
    }
}

TEST_P(MainWindowEventsTest, StatusLineOfEachCorrection) {
    events.CorrectionSent(CorrectionMode::Broadcast);
    EXPECT_EQ(view.statusLine, LoadResString(565));
    events.CorrectionSent(CorrectionMode::Ip);
    EXPECT_EQ(view.statusLine, LoadResString(567));

    // Three counts fill the text in the order correcting, succeeded, failed; the different values
    // 3, 2 and 1 would reveal a swap.
    events.PassCounted({.correcting = 3, .succeeded = 2, .failed = 1});
    EXPECT_EQ(view.statusLine, FormatText(kFmtPassCounts, 3, 2, 1));
    // An empty card list says so, not three zeros.
    events.PassCounted({});
    EXPECT_EQ(view.statusLine, LoadResString(582));
}

TEST_P(MainWindowEventsTest, WarningsOfARefusedIntervalAndASecondPass) {
    events.IntervalRefused();
    events.Skipped(SkipReason::PassUnderWay);
    // Each pair is the text number and then the caption number. Only the refused interval resets
    // the text, hence the single reset below.
    EXPECT_EQ(view.warnings, (std::vector<std::pair<int, int>>{{524, 118}, {566, 119}}));
    EXPECT_EQ(view.intervalResets, 1);

    const std::string before = view.statusLine;
    // A skip for an unsynchronised clock goes to the status line without a warning box, so the
    // number of warnings stays at two.
    events.Skipped(SkipReason::ClockUnsynchronised);
    EXPECT_NE(view.statusLine, before);
    EXPECT_EQ(view.warnings.size(), 2u);
}

TEST_P(MainWindowEventsTest, TimeLineCountsDownAndWarnsOfAnUnsynchronisedClock) {
    // Starts with all fields zero, so that only the time of day set below matters. The minute 5
    // and second 9 show the padding to two digits.
    std::tm now{};
    now.tm_hour = 14;
    now.tm_min = 5;
    now.tm_sec = 9;
    events.Ticked(now, std::chrono::seconds(42), true);
    // The countdown text takes the time with a trailing space, the stopped text takes it without
    // one.
    EXPECT_EQ(view.timeLine, FormatText(kFmtCountdown, "14:05:09 ", 42));
    EXPECT_EQ(view.clockWarning, "");

    // No remaining time means that automatic correction is stopped, which selects the other text.
    events.Ticked(now, std::nullopt, false);
    EXPECT_EQ(view.timeLine, FormatText(kFmtTimeStopped, "14:05:09"));
    EXPECT_FALSE(view.clockWarning.empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowEventsTest,
                         ::testing::Values(Language::English, Language::Chinese));

}  // namespace
