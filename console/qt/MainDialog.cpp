/*
 * Builds the main window and joins it to the card store, the IP pass and the correction scheduler.
 * Clicks and timer shots go to the scheduler, which works back on the window through the setters
 * and the Arm and Disarm methods. Pass results are announced on worker threads and handled on the
 * window's own. The start settings are read once, during construction; closing the window writes
 * them back, as does a start of automatic correction.
 */
#include "console/qt/MainDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <cstdlib>

#include "base/SocketApi.h"
#include "cardlist/StartupSettings.h"
#include "cardlist/qt/ScreenListDlg.h"
#include "console/Autostart.h"
#include "console/ConsoleText.h"
#include "console/qt/LaterDialog.h"
#include "discovery/qt/DialogGroupFind.h"
#include "res/ControlIds.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "res/qt/ColouredLine.h"
#include "res/qt/ComboFit.h"
#include "res/qt/DialogUnits.h"
#include "res/qt/MessageBoxes.h"
#include "res/qt/ProgramIcon.h"
#include "res/qt/ResText.h"

using namespace main_window;

// The initialisers depend on each other, and members are initialised in the order of their
// declaration. The boxes and the clock are read from m_setup because setup has been moved from by
// then, and m_cardList needs m_pass for its Status().
CMainDialog::CMainDialog(MainDialogSetup setup, CardStore& store, ReachRegister& reach)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      m_setup(std::move(setup)),
      m_boxes(*m_setup.boxes),
      m_store(store),
      m_pass(std::make_unique<IpPass>(
          store,
          [this] {
              // A worker's thread: the results are handled on the window's own.
              QMetaObject::invokeMethod(this, &CMainDialog::OnCorrectResult, Qt::QueuedConnection);
          },
          SocketApi::System(), *m_setup.clock)),
      m_cardList(new CScreenListDlg(store, reach, m_pass->Status(), m_boxes, *m_setup.clock, this)),
      m_clockChanges(*m_setup.clock) {
    // The card list loads before anything else is read, and a bad card address is
    // said before any window exists.
    if (const std::optional<LoadFailure> failure = m_store.LoadCardList()) {
        // The box has no owner, as the window is not built yet. A failed load does not end the
        // start: construction goes on after the box.
        m_boxes.Show(PlainBox(nullptr, BoxIcon::Warning, 119,
                              QString::fromStdString(LoadFailureMessage(m_store, *failure))));
    }
    m_pass->AddResultListener([this](const CorrectResult& result) {
        // A result that carries only counts marks the start of a pass for the card list; any other
        // result belongs to one card.
        if (result.outcome == kOutcomeCountsOnly) {
            m_cardList->OnPassStart();
        } else {
            m_cardList->OnCardResult(result.card, result.failure);
        }
    });
    m_pass->AddObserver(m_events);
    // The order from here on is fixed: the scheduler needs the sender, the sender needs the pass,
    // and OnInitDialog fills the controls and already calls the scheduler through OnModeChange.
    m_sender = m_setup.makeSender(*m_pass);
    m_scheduler = std::make_unique<CorrectionScheduler>(*this, m_events, *m_sender, *m_setup.clock,
                                                        *m_setup.sync);
    BuildControls();
    OnInitDialog(LoadStartupSettings(m_store.Path()));
}

CMainDialog::~CMainDialog() = default;

// Creates the controls from the template, sets their colours and connects their signals. Only
// controls used again later get a member; the others are looked up by id.
void CMainDialog::BuildControls() {
    m_controls = BuildDialog(*this, MainWindowTemplate());
    m_intervalEdit = m_controls.Get<QLineEdit>(kIntervalEdit);
    m_unitBox = m_controls.Get<QComboBox>(kUnitBox);
    m_autoCorrectButton = m_controls.Get<QPushButton>(kAutoCorrectButton);
    m_autoStartBox = m_controls.Get<QCheckBox>(kAutoStartBox);
    m_timeLine = m_controls.Get<QLineEdit>(kTimeLine);
    m_statusLine = m_controls.Get<QLineEdit>(kStatusLine);
    m_clockWarning = m_controls.Get<QLabel>(kClockWarning);
    m_clockWarning->setAlignment(Qt::AlignCenter);
    m_modeBox = m_controls.Get<QComboBox>(kModeBox);
    auto button = [&](int id) { return m_controls.Get<QPushButton>(id); };

    // The time line blue on the dialog's face, the status line green on black.
    ColourLine(*m_timeLine, QColor(0, 0, 255), palette().color(QPalette::Window));
    ColourLine(*m_statusLine, QColor(0, 255, 0), QColor(0, 0, 0));
    QPalette warning = m_clockWarning->palette();
    warning.setColor(QPalette::WindowText, QColor(192, 0, 0));
    m_clockWarning->setPalette(warning);

    connect(m_autoCorrectButton, &QPushButton::clicked, this, &CMainDialog::OnAutoCorrect);
    connect(button(kTimingTestButton), &QPushButton::clicked, this, &CMainDialog::OnTimingTest);
    connect(button(kFindCardButton), &QPushButton::clicked, this, &CMainDialog::OnFindCard);
    connect(button(kCardListButton), &QPushButton::clicked, this, &CMainDialog::OnCardList);
    // Both buttons open the same card list.
    connect(button(kViewResultsButton), &QPushButton::clicked, this, &CMainDialog::OnCardList);
    // The signal is clicked, which Qt sends for the user's action but not for setChecked, so
    // ticking the box in OnInitDialog does not run OnAutoStart.
    connect(m_autoStartBox, &QCheckBox::clicked, this, &CMainDialog::OnAutoStart);

    // Menu 111 as the window's context menu: "设置" → "语言".
    m_contextMenu = new QMenu(QStringLiteral("设置"), this);
    m_languageMenu = m_contextMenu->addMenu(QStringLiteral("语言"));
    m_languageMenu->setObjectName(QStringLiteral("menu111"));
    // Adds one language entry, named after its id, such as "menu40007". An entry without a choice
    // is shown greyed and gets no connection.
    auto language = [&](int id, const char* text, std::optional<LanguageChoice> choice) {
        QAction* action = m_languageMenu->addAction(QString::fromUtf8(text));
        action->setObjectName(QStringLiteral("menu%1").arg(id));
        if (choice) {
            // The choice is captured by value, since the action fires long after this call has
            // returned.
            connect(action, &QAction::triggered, this, [this, choice] { OnLanguage(*choice); });
        } else {
            action->setEnabled(false);  // there is no Traditional Chinese table
        }
    };
    language(40007, "自动", LanguageChoice::Auto);
    language(40008, "中文简体", LanguageChoice::SimplifiedChinese);
    language(40009, "中文繁体", std::nullopt);
    language(40010, "英文", LanguageChoice::English);
}

// Fills the controls from the stored settings, then starts the clock timer, sets the mode and,
// where the settings ask for it, queues the automatic start.
void CMainDialog::OnInitDialog(const StartupSettings& startup) {
    setWindowIcon(ProgramIcon());

    // The position of a text is the value kept as nSel and handed to the scheduler as the unit, so
    // reordering these ids would change what a stored setting means.
    for (const int id : {125, 516, 515, 520}) {
        m_unitBox->addItem(ResText(id));
    }
    m_unitBox->setCurrentIndex(startup.nSel);
    m_intervalEdit->setText(QString::number(startup.Timer));
    for (const int id : {123, 124}) {
        m_modeBox->addItem(ResText(id));
    }
    // No further than the frame's inside.
    const int frameInside = DialogUnits(font()).X(190);
    FitToItems(*m_unitBox, frameInside);
    FitToItems(*m_modeBox, frameInside);
    // This line stands until the first tick, one second after the timer starts.
    SetTimeLine(MainWindowEvents::InitialTimeLine(m_setup.clock->LocalNow()));
    SetStatusLine(LoadResString(kMsgCorrectStopped));

    // Qt's default coarse timers may stray by 5 % of their period, which is 50 ms on the
    // one-second tick; precise ones keep to milliseconds.
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    m_intervalTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] {
        m_scheduler->OnTick();
        CheckClockChange();  // a new UTC offset shows at a tick
    });
    // Without a descriptor no notifier is made, and a change of the clock is then noticed at the
    // next tick, which checks as well.
    if (m_clockChanges.Fd() >= 0) {
        m_clockSetNotifier =
            std::make_unique<QSocketNotifier>(m_clockChanges.Fd(), QSocketNotifier::Read);
        connect(m_clockSetNotifier.get(), &QSocketNotifier::activated, this,
                &CMainDialog::CheckClockChange);
    }
    connect(&m_intervalTimer, &QTimer::timeout, this, [this] { m_scheduler->OnIntervalTimer(); });
    m_boundaryTimer.setTimerType(Qt::PreciseTimer);
    // One shot for each arming; a repeating timer would call OnBoundaryTimer again after every
    // further delay.
    m_boundaryTimer.setSingleShot(true);
    connect(&m_boundaryTimer, &QTimer::timeout, this, [this] { m_scheduler->OnBoundaryTimer(); });
    m_clockTimer.start(1000);

    connect(&m_tray, &CTrayIcon::showHide, this, &CMainDialog::OnShowHide);

    // The mode is told to the scheduler by hand and the signal connected afterwards. QComboBox
    // sends currentIndexChanged only when the index changes: with index 0 stored, the box stands
    // at 0 already since its first item was added, and no signal would come.
    m_modeBox->setCurrentIndex(ModeIndex(CorrectionModeAt(startup.CorrectMode)));
    OnModeChange(m_modeBox->currentIndex());
    connect(m_modeBox, &QComboBox::currentIndexChanged, this, &CMainDialog::OnModeChange);

    // Both calls are queued, so they run in this order once the event loop does, when construction
    // is over and a box they show can have a finished window behind it. OnAutoStart also writes
    // the autostart entry anew with the present executable path.
    if (startup.bStart != 0) {
        m_autoStartBox->setChecked(true);
        QMetaObject::invokeMethod(this, &CMainDialog::OnAutoStart, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &CMainDialog::OnAutoCorrect, Qt::QueuedConnection);
    }
}

// A text longer than its line shows its beginning, as a read-only edit does on
// Windows: "Status: ..." stays in view and the end is cut, not the other way round.
void CMainDialog::SetTimeLine(const std::string& text) {
    m_timeLine->setText(QString::fromStdString(text));
    m_timeLine->setCursorPosition(0);
}

void CMainDialog::SetClockWarning(const std::string& text) {
    m_clockWarning->setText(QString::fromStdString(text));
}

void CMainDialog::SetStatusLine(const std::string& text) {
    m_statusLine->setText(QString::fromStdString(text));
    m_statusLine->setCursorPosition(0);
}

void CMainDialog::SetAutoCorrectCaption(const std::string& text) {
    m_autoCorrectButton->setText(QString::fromStdString(text));
}

void CMainDialog::EnableControl(int id, bool enable) {
    // An id that yields no control is passed over silently.
    if (QWidget* control = m_controls.Get<QWidget>(id)) {
        control->setEnabled(enable);
    }
}

void CMainDialog::ArmIntervalTimer(std::chrono::milliseconds period) {
    // Starting a QTimer that already runs restarts it with the new period, so no stop is needed
    // before.
    m_intervalTimer.start(period);
}

void CMainDialog::DisarmIntervalTimer() {
    m_intervalTimer.stop();
}

// Reached from the tick and from the notifier; the scheduler hears of it only when Check reports a
// change.
void CMainDialog::CheckClockChange() {
    if (const ClockChangeWatch::Change change = m_clockChanges.Check();
        change != ClockChangeWatch::Change::None) {
        m_scheduler->OnTimeJump(change);
    }
}

void CMainDialog::ArmBoundaryTimer(std::chrono::milliseconds delay) {
    // A shot still waiting is replaced, as start on a running timer begins the delay afresh.
    m_boundaryTimer.start(delay);
}

void CMainDialog::ShowWarning(int textId, int captionId) {
    m_boxes.Show(PlainBox(this, BoxIcon::Warning, captionId, ResText(textId)));
}

void CMainDialog::ResetIntervalText() {
    m_intervalEdit->setText(QStringLiteral("10"));
    m_intervalEdit->setFocus();
}

void CMainDialog::SaveSettings() {
    const std::string timerText = m_intervalEdit->text().toStdString();
    // The || binds tighter than the ?:, so bStart is 1 when the box is ticked or correction is
    // running. atol reads leading digits only: "15x" gives 15 and "abc" gives 0; the text itself
    // is handed to SaveStartupSettings beside the number.
    const StartupSettings settings{
        .bStart = m_autoStartBox->isChecked() || m_scheduler->bRunning ? 1 : 0,
        .nSel = m_unitBox->currentIndex(),
        .Timer = static_cast<int>(std::atol(timerText.c_str())),
        .CorrectMode = ModeIndex(CorrectionModeAt(m_modeBox->currentIndex()))};
    if (const FileOutcome written = SaveStartupSettings(m_store.Path(), settings, timerText);
        !written) {
        ShowWriteFailure(written);
    }
}

void CMainDialog::ShowWriteFailure(const FileOutcome& written) {
    m_boxes.Show(
        ApplicationBox(QString::fromStdString(FormatText(kFmtChangeNotSaved, written.Message()))));
}

// Qt brings both the Esc key and the window's close button here, so either way the settings are
// saved. They are written before the relaunch, so that the new start can read them.
void CMainDialog::reject() {
    SaveSettings();
    if (m_relaunch) {
        m_setup.relaunch();
    }
    QDialog::reject();
}

void CMainDialog::OnAutoCorrect() {
    // The state before the call is kept because the same button starts and stops: the settings are
    // saved only on the step from stopped to running, not on a stop or a start that did not come
    // about.
    const bool wasRunning = m_scheduler->bRunning;
    m_scheduler->OnAutoCorrect(m_intervalEdit->text().toStdString(), m_unitBox->currentIndex());
    // The settings it started with are the next start's.
    if (!wasRunning && m_scheduler->bRunning) {
        SaveSettings();
    }
}

void CMainDialog::OnTimingTest() {
    m_scheduler->OnTimingTest();
}

void CMainDialog::OnModeChange(int index) {
    m_scheduler->OnModeChange(CorrectionModeAt(index));
}

void CMainDialog::OnAutoStart() {
    if (!m_autoStartBox->isChecked()) {
        RemoveAutostartEntry();
        return;
    }
    if (!WriteAutostartEntry(m_setup.executablePath)) {
        m_boxes.Show(ApplicationBox(ResText(kMsgAutostartFailed)));
    }
}

void CMainDialog::OnFindCard() {
    // A search given in the setup takes precedence; otherwise one is made from the settings file
    // each time the dialog opens, so changes to that file count without a restart.
    CDialogGroupFind dialog(
        m_boxes, Store(), m_setup.search ? m_setup.search : SearchOfSettings(Store().Path()), this);
    dialog.exec();
}

void CMainDialog::OnCardList() {
    m_cardList->Run();
}

// Runs on the window's thread, queued there by the callback given to the pass, so handling the
// results may touch widgets.
void CMainDialog::OnCorrectResult() {
    m_pass->HandleResults();
}

// One signal from the tray icon serves both ways: a visible window is hidden, a hidden one is
// brought back.
void CMainDialog::OnShowHide() {
    if (isVisible()) {
        hide();
        return;
    }
    BringToFront();
}

void CMainDialog::BringToFront() {
    // showNormal ends the hidden and the minimised state alike; raise and activateWindow then
    // bring the window above others and ask for the keyboard.
    showNormal();
    raise();
    activateWindow();
    m_tray.SetIconHandle(QIcon());
    m_autoCorrectButton->setFocus();
}

// The choice must be on disk before the window closes, because the language is applied at a start.
// When it cannot be written, the window stays open and nothing is relaunched.
void CMainDialog::OnLanguage(LanguageChoice choice) {
    if (const FileOutcome written = SaveLanguageChoice(LanguageFilePath(m_store.Path()), choice);
        !written) {
        ShowWriteFailure(written);
        return;
    }
    // Set before reject, which reads it to decide on the relaunch.
    m_relaunch = true;
    reject();
}

void CMainDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The same event also comes when the window is restored or maximised, hence the second test.
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) {
        return;
    }
    // Into the tray; where no notification area can take the icon the window only
    // minimises, as nothing could show it again once hidden.
    m_tray.SetIcon(CTrayIcon::kIconId);
    if (m_tray.IsShown()) {
        hide();
    }
}

void CMainDialog::contextMenuEvent(QContextMenuEvent* event) {
    // A menu is placed in screen coordinates, so the event's global position is used, not the one
    // inside the window.
    m_contextMenu->exec(event->globalPos());
}

#include "moc_MainDialog.cpp"
