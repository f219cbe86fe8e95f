#pragma once

#include <ctime>
#include <string>

#include "correction/CorrectionEvents.h"

// What MainWindowEvents shows on: the main window's lines, its controls and its
// warning boxes.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    virtual void SetTimeLine(const std::string& text) = 0;
    // The line of its own under the frame that warns while the PC clock is not
    // synchronised; the empty text while it is.
    virtual void SetClockWarning(const std::string& text) = 0;
    virtual void SetStatusLine(const std::string& text) = 0;
    virtual void SetAutoCorrectCaption(const std::string& text) = 0;
    virtual void EnableControl(int id, bool enable) = 0;  // ids of main_window (res/ControlIds.h)
    // A warning box with the warning icon and an OK button; texts are string numbers.
    virtual void ShowWarning(int textId, int captionId) = 0;
    // Sets the interval text to "10" and gives the interval edit the focus.
    virtual void ResetIntervalText() = 0;
};

// Shows what the scheduler and the IP pass tell on the main window: the time line,
// the clock warning, the status line, the caption of Auto Correct, which controls
// take input, and the warning boxes.
class MainWindowEvents : public CorrectionEvents {
public:
    explicit MainWindowEvents(MainWindowView& window) : m_window(window) {}

    void Ticked(const std::tm& now, std::optional<std::chrono::seconds> left,
                bool synchronised) override;
    void Started(CorrectionMode mode) override;
    void Stopped() override;
    void IntervalRefused() override;
    void ModeChanged(CorrectionMode mode) override;
    void CorrectionSent(CorrectionMode mode) override;
    void Skipped(SkipReason reason) override;
    void PassCounted(const PassCounts& counts) override;

    // The time line before the first tick.
    static std::string InitialTimeLine(const std::tm& now);

private:
    void EnableSettings(bool enable);

    MainWindowView& m_window;
};
