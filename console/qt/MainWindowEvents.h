#pragma once

#include <ctime>
#include <string>

#include "correction/CorrectionEvents.h"

class CMainDialog;

// Shows what the scheduler and the IP pass tell on the main window: the time line,
// the clock warning, the status line, the caption of Auto Correct, which controls
// take input, and the warning boxes.
class MainWindowEvents : public CorrectionEvents {
public:
    explicit MainWindowEvents(CMainDialog& window) : m_window(window) {}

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

    CMainDialog& m_window;
};
