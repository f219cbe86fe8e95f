#pragma once

#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "cardlist/CardStore.h"
#include "cardlist/ReachRegister.h"
#include "cardlist/qt/ScreenListDlg.h"
#include "console/LanguageChoice.h"
#include "console/MainWindowEvents.h"
#include "console/qt/TrayIcon.h"
#include "correction/ClockChangeWatch.h"
#include "correction/ClockSync.h"
#include "correction/CorrectionScheduler.h"
#include "correction/IpPass.h"
#include "correction/SchedulerHost.h"
#include "discovery/CardSearch.h"
#include "link/Clock.h"
#include "res/qt/DialogTemplate.h"

class MessageBoxes;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
struct StartupSettings;

// Makes the two ways a correction goes out, given the window's IP pass.
using CorrectionSenderFactory = std::function<std::unique_ptr<CorrectionSender>(IpPass& pass)>;

// What the main window is built with: the program passes the real ones, tests fakes.
struct MainDialogSetup {
    MessageBoxes* boxes = nullptr;
    // The time of the time line and of the corrections; lives as long as the program.
    const Clock* clock = nullptr;
    // Whether the PC clock is synchronised, asked before the time line and each
    // correction.
    const ClockSync* sync = nullptr;
    CorrectionSenderFactory makeSender;
    // The executable that the autostart entry starts.
    std::string executablePath;
    // Starts the program anew; runs when a language was chosen and the window closes.
    std::function<void()> relaunch;
    // The search of the discovery dialog; none: the broadcast and the ranges the
    // settings file names (SearchOfSettings).
    CardSearch search;
};

// The main window, dialog 104: the interval, the mode, the two status lines and the
// buttons, the scheduler behind them, the results of IP mode and the tray icon.
class CMainDialog : public QDialog, public SchedulerTimers, public MainWindowView {
    Q_OBJECT
public:
    // Loads the card store (a bad card address shows message 574 before any window
    // exists), reads [INIT] of its settings file and builds the window. The start-up
    // commands run from the event loop. The store and the reach register are the
    // application's and must outlive the window.
    CMainDialog(MainDialogSetup setup, CardStore& store, ReachRegister& reach);
    ~CMainDialog() override;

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

    // Esc, the close box and the system menu all end here: saves [INIT] and closes.
    void reject() override;

    // Starts or stops automatic correction; a start saves [INIT].
    void OnAutoCorrect();
    void OnTimingTest();
    void OnAutoStart();
    void OnFindCard();
    void OnCardList();
    void OnModeChange(int index);
    // Handles every result the workers of IP mode have posted.
    void OnCorrectResult();
    // Command 32774: brings the window back from the tray, or hides it.
    void OnShowHide();
    // Shows the window, from the tray or minimised, above the others and active.
    void BringToFront();
    // Menu 111: stores the choice and starts the program again in that language.
    void OnLanguage(LanguageChoice choice);

    CorrectionScheduler& Scheduler() { return *m_scheduler; }
    CTrayIcon& Tray() { return m_tray; }
    CardStore& Store() { return m_store; }
    CScreenListDlg& CardList() { return *m_cardList; }
    IpPass& Pass() { return *m_pass; }
    QMenu& LanguageMenu() { return *m_languageMenu; }

protected:
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Writes the four keys of [INIT] from the controls.
    void SaveSettings();
    // An application box naming the file a write failed on and why.
    void ShowWriteFailure(const FileOutcome& written);
    void BuildControls();
    // Fills the controls from the start-up keys read from [INIT].
    void OnInitDialog(const StartupSettings& startup);
    // Corrects at once when the PC's time jumped.
    void CheckClockChange();

    MainDialogSetup m_setup;
    MessageBoxes& m_boxes;
    CardStore& m_store;
    MainWindowEvents m_events{*this};
    std::unique_ptr<IpPass> m_pass;
    CScreenListDlg* m_cardList;  // a child of the window
    std::unique_ptr<CorrectionSender> m_sender;
    std::unique_ptr<CorrectionScheduler> m_scheduler;

    QLineEdit* m_timeLine = nullptr;
    QLabel* m_clockWarning = nullptr;
    QComboBox* m_unitBox = nullptr;
    QComboBox* m_modeBox = nullptr;
    QLineEdit* m_statusLine = nullptr;
    QCheckBox* m_autoStartBox = nullptr;
    QLineEdit* m_intervalEdit = nullptr;
    QPushButton* m_autoCorrectButton = nullptr;
    DialogWidgets m_controls;
    QMenu* m_contextMenu = nullptr;   // menu 111's popup "设置"
    QMenu* m_languageMenu = nullptr;  // its "语言"

    CTrayIcon m_tray;
    QTimer m_clockTimer;     // timer 1
    QTimer m_intervalTimer;  // timer 2
    QTimer m_boundaryTimer;  // the second boundary a broadcast waits for
    ClockChangeWatch m_clockChanges;
    std::unique_ptr<QSocketNotifier> m_clockSetNotifier;
    bool m_relaunch = false;
};
