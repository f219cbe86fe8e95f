#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cardlist/CardStore.h"
#include "cardlist/win32/WinScreenListDlg.h"
#include "console/LanguageChoice.h"
#include "console/MainWindowEvents.h"
#include "console/win32/WinTrayIcon.h"
#include "correction/ClockChangeWatch.h"
#include "correction/ClockSync.h"
#include "correction/CorrectionScheduler.h"
#include "correction/IpPass.h"
#include "correction/SchedulerHost.h"
#include "link/Clock.h"
#include "res/win32/DialogKit.h"

struct HBRUSH__;
struct StartupSettings;

// The Win32 main window, dialog 104: the interval, the mode, the two status lines and
// the buttons, the scheduler on window timers 1 and 2 (and a posted message at the
// second boundary a broadcast waits for), the results of IP mode as posted messages,
// the tray icon.
class CMainDialog : public Win32Dialog, public SchedulerTimers, public MainWindowView {
public:
    static constexpr unsigned kCorrectResult = 0x0400 + 100;  // WM_USER + 100
    // Asks the window of the copy that runs to come to the front.
    static constexpr unsigned kBringToFront = 0x8000 + 10;  // WM_APP + 10

    // The main window of the copy that runs for this user in this session; null when
    // there is none.
    static WindowHandle FindRunning();

    // Loads the card store (a bad card address is said before any window exists) and
    // reads [INIT]. The store must outlive the window.
    CMainDialog(CardStore& store, std::string executablePath);
    ~CMainDialog() override;

    // Makes the window, shows it and runs the start-up commands; false when the
    // window could not be made.
    bool Open();
    // True once the window has been closed and the program is to start anew in the
    // language chosen.
    bool Relaunch() const { return m_relaunch; }

    // SchedulerTimers
    void ArmIntervalTimer(std::chrono::milliseconds period) override;
    void DisarmIntervalTimer() override;
    void ArmBoundaryTimer(std::chrono::milliseconds delay) override;

    // MainWindowView
    void SetTimeLine(const std::string& text) override;
    void SetClockWarning(const std::string& text) override;
    void SetStatusLine(const std::string& text) override;
    void SetAutoCorrectCaption(const std::string& text) override;
    void EnableControl(int id, bool enable) override;
    void ShowWarning(int textId, int captionId) override;
    void ResetIntervalText() override;

    // Shows the window from the tray or minimised, above the others and active.
    void BringToFront();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    std::optional<std::intptr_t> OnMessage(unsigned message, std::uintptr_t wParam,
                                           std::intptr_t lParam) override;

private:
    void OnAutoCorrect();
    void OnAutoStart();
    void OnFindCard();
    void OnCardList();
    void OnShowHide();
    void OnCancel();
    void OnLanguage(LanguageChoice choice);
    void SaveSettings();
    void ShowWriteFailure(const FileOutcome& written);
    void CheckClockChange();
    std::optional<std::intptr_t> OnControlColour(std::uintptr_t context, std::intptr_t control);

    CardStore& m_store;
    std::string m_executablePath;
    MainWindowEvents m_events{*this};
    std::unique_ptr<IpPass> m_pass;
    std::unique_ptr<CorrectionSender> m_sender;
    std::unique_ptr<CorrectionScheduler> m_scheduler;
    std::unique_ptr<CScreenListDlg> m_cardList;
    std::unique_ptr<StartupSettings> m_startup;
    CTrayIcon m_tray;
    ClockChangeWatch m_clockChanges;
    HBRUSH__* m_statusBrush = nullptr;
    bool m_relaunch = false;
    std::uintptr_t m_boundaryShot = 0;  // the boundary shot armed last
};
