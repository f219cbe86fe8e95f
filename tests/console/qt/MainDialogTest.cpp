// The main window driven through its real widgets on the offscreen platform; the tray
// case with a notification area runs under Xvfb with trayer (run-with-tray).
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>

#include "cardlist/StartupSettings.h"
#include "console/Autostart.h"
#include "console/qt/LaterDialog.h"
#include "console/qt/MainDialog.h"
#include "console/qt/TempaApp.h"
#include "discovery/qt/DialogGroupFind.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "res/qt/ComboFit.h"
#include "res/qt/ResText.h"
#include "tests/correction/CorrectionDoubles.h"
#include "tests/support/RecordingBoxes.h"

namespace {

// Counts as CountingSender does, and runs the real pass: over no card it sends nothing.
class PassSender : public CountingSender {
public:
    explicit PassSender(IpPass& pass) : m_pass(pass) {}
    // Counts first and then hands over to the real pass, so a test can check both the number of
    // starts and what the pass reports to the window.
    void StartIpPass() override {
        CountingSender::StartIpPass();
        m_pass.StartIpPass();
    }
    // Answers from the real pass, so the underWay flag that a test can set by hand on a
    // CountingSender has no effect here.
    bool PassUnderWay() const override { return m_pass.PassUnderWay(); }

private:
    // Held by reference: the pass given to makeSender has to outlive this sender.
    IpPass& m_pass;
};

}  // namespace

// Each test writes its settings if it needs them, builds a window with MakeDialog, works its
// controls by object name and then looks at the widgets, the recorded boxes, the sender's counters
// or the files. The clock, its synchronisation state, the boxes and the sender are doubles, while
// the settings and the autostart entry are real files in a temporary directory. init renews this
// state before each test.
class MainDialogTest : public QObject {
    Q_OBJECT

private:
    // Holds Set.ini, Language.ini and the home and config directories of one test. Replacing it in
    // init deletes the former directory with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Records each box with its caption, text, icon and owner, so that a test can compare them
    // afterwards.
    RecordingBoxes m_boxes;
    std::unique_ptr<TestClock> m_clock;
    TestClockSync m_sync;
    // Not owned. MakeDialog points it at the sender that the newest window has taken over, so it
    // may be used only while that window lives.
    CountingSender* m_sender = nullptr;
    // Raised by the relaunch callback in place of starting the program again.
    int m_relaunches = 0;
    // What the application lends the window: a store for each window, and the reach.
    std::deque<CardStore> m_stores;
    ReachRegister m_reach;

    QString SettingsPath() const { return m_dir->filePath(QStringLiteral("Set.ini")); }
    // Where the window believes the program lives; the blank makes the entry quote it.
    std::string Executable() const {
        // No test creates this file; its path matters only as the text of the entry's Exec line.
        return m_dir->filePath(QStringLiteral("Lumo Tools/lumochron")).toStdString();
    }
    // Depends on XDG_CONFIG_HOME, so it gives the test's own path only after init has set that
    // variable.
    std::string EntryPath() const { return AutostartEntryPath(); }

    // Call this before MakeDialog, since the window takes its values from the file while it is
    // built. A failed QVERIFY leaves only this helper: the test is marked as failed but runs on.
    void WriteSettings(const char* text) {
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A missing or unreadable file gives an empty array, so a contains check on it fails in the
    // ordinary way.
    QByteArray ReadSettings() const {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // With passRuns an IP pass runs over the window's card list; broadcasts are only
    // counted either way.
    std::unique_ptr<CMainDialog> MakeDialog(bool passRuns = false) {
        MainDialogSetup setup;
        setup.boxes = &m_boxes;
        setup.clock = m_clock.get();
        setup.sync = &m_sync;
        setup.makeSender = [this, passRuns](IpPass& pass) {
            // Both branches convert to a pointer to CountingSender, the base class, so m_sender
            // can refer to either kind.
            auto sender =
                passRuns ? std::make_unique<PassSender>(pass) : std::make_unique<CountingSender>();
            // The plain pointer has to be taken before the return gives the ownership to the
            // window.
            m_sender = sender.get();
            return sender;
        };
        setup.executablePath = Executable();
        setup.relaunch = [this] { ++m_relaunches; };
        // emplace_back on a deque leaves references to the earlier elements valid, so a store lent
        // to one window stays in place when another window gets its own. A vector could move them.
        auto dialog = std::make_unique<CMainDialog>(
            std::move(setup), m_stores.emplace_back(SettingsPath().toStdString()), m_reach);
        // The start-up commands are posted; let them run.
        QCoreApplication::processEvents();
        return dialog;
    }

    template <typename T>
    static T* Control(CMainDialog& dialog, const char* name) {
        // Finds a child at any depth by its object name. A wrong name ends the whole run through
        // qFatal, so callers can use the result without a null check.
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }

private slots:
    // Runs once, before all tests. init does not set the language again, so a test that switches
    // to Chinese has to switch back itself.
    void initTestCase() { SetLanguage(Language::English); }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Both variables must be set before a window is built, as the place of the autostart entry
        // follows from them. The directories themselves do not exist yet.
        qputenv("HOME", m_dir->filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toUtf8());
        m_boxes.shown.clear();
        m_clock = std::make_unique<TestClock>();
        // The double lives as long as the test object. Setting the flag here keeps a test that
        // stopped halfway from leaving it false for the next one.
        m_sync.state.synchronised = true;
        m_relaunches = 0;
        // The windows of the previous test were local to it and are gone by now, so no window
        // still refers to these stores.
        m_stores.clear();
        m_reach = ReachRegister();
    }

    // Without Set.ini the window starts with interval 0, in seconds and in broadcast mode, which
    // keeps the two card buttons disabled. Starting alone must neither show a box nor write an
    // autostart entry.
    void firstStartWithoutSettings() {
        auto dialog = MakeDialog();
        QCOMPARE(Control<QLineEdit>(*dialog, "edit1010")->text(), QStringLiteral("0"));
        QCOMPARE(Control<QComboBox>(*dialog, "combo1011")->currentText(), QStringLiteral("S"));
        QCOMPARE(Control<QComboBox>(*dialog, "combo1017")->currentIndex(), 0);
        QVERIFY(!Control<QPushButton>(*dialog, "button1015")->isEnabled());
        QVERIFY(!Control<QPushButton>(*dialog, "button1016")->isEnabled());
        QCOMPARE(Control<QLineEdit>(*dialog, "edit1013")->text(),
                 QStringLiteral("Status:Correct Stopping"));
        QVERIFY(Control<QLineEdit>(*dialog, "edit1013")->isReadOnly());
        // The colon is the full-width one, in the English text too.
        QVERIFY(Control<QLineEdit>(*dialog, "edit1009")->text().startsWith("Current Time："));
        QVERIFY(!Control<QCheckBox>(*dialog, "check1006")->isChecked());
        QVERIFY(!dialog->Scheduler().bRunning);
        QVERIFY(m_boxes.shown.empty());
        QVERIFY(!QFile::exists(QString::fromStdString(EntryPath())));
    }

    void controlsInTabOrderWithTheirLabel() {
        auto dialog = MakeDialog();
        QStringList chain;
        // The focus chain is a ring that includes the window itself, so the walk begins behind the
        // window and ends when it comes round to it.
        for (QWidget* widget = dialog->nextInFocusChain(); widget != dialog.get();
             widget = widget->nextInFocusChain()) {
            // Leaves out labels, which take no focus, and widgets nested inside other controls.
            // Disabled buttons do stay in the chain, which is why 1015 and 1016 are expected
            // although broadcast mode disables them.
            if (widget->parentWidget() == dialog.get() && widget->focusPolicy() != Qt::NoFocus) {
                chain << widget->objectName();
            }
        }
        QCOMPARE(chain, (QStringList{"edit1010", "combo1011", "button1012", "button1008",
                                     "button1015", "button1007", "check1006", "edit1009",
                                     "edit1013", "button1016", "combo1017"}));
        QLineEdit* interval = Control<QLineEdit>(*dialog, "edit1010");
        // The buddy is the control that gets the focus from the label's shortcut.
        QCOMPARE(Control<QLabel>(*dialog, "label")->buddy(), interval);
        QCOMPARE(interval->accessibleName(), QStringLiteral("Interval"));
        QVERIFY(Control<QPushButton>(*dialog, "button1012")->isDefault());
    }

    void timeLineFollowsTheClock() {
        // 13:45:09 at the start; the tick a second later reads 13:45:19.
        auto dialog = MakeDialog();
        QLineEdit* timeLine = Control<QLineEdit>(*dialog, "edit1009");
        // Before the first tick the line is put together from strings 122 and 570; the ticks use
        // kFmtTimeStopped.
        QCOMPARE(timeLine->text(),
                 QString::fromStdString(LoadResString(122) + "13:45:09 " + LoadResString(570)));
        // Only the test clock jumps. The window reads it at its next real timer tick, so the check
        // has to run the event loop and poll.
        m_clock->Advance(10);
        QTRY_COMPARE_WITH_TIMEOUT(timeLine->text(),
                                  QString::fromStdString(FormatText(kFmtTimeStopped, "13:45:19")),
                                  3000);
    }

    // The warning has a line of its own, whole in the window, and the time line
    // keeps its text.
    void unsynchronisedClockIsShownOnALineOfItsOwn() {
        // Set before the window is built, so that the window never sees a synchronised clock in
        // this half of the test.
        m_sync.state.synchronised = false;
        auto dialog = MakeDialog();
        QLineEdit* timeLine = Control<QLineEdit>(*dialog, "edit1009");
        QLabel* warning = Control<QLabel>(*dialog, "label1018");
        m_clock->Advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(warning->text(), QString::fromStdString(LoadResString(580)),
                                  3000);
        QCOMPARE(timeLine->text(), QString::fromStdString(FormatText(kFmtTimeStopped, "13:45:10")));
        // The window is never shown here, so isVisible would be false for each child; isHidden
        // tells whether the label itself was hidden.
        QVERIFY(!warning->isHidden());
        // The label's geometry is in the coordinates of its parent, which lets it be compared with
        // the window's own rectangle.
        QVERIFY(dialog->rect().contains(warning->geometry()));
        QVERIFY(warning->fontMetrics().horizontalAdvance(warning->text()) <=
                warning->contentsRect().width());

        // The warning has to go by itself at a later tick, without a new window.
        m_sync.state.synchronised = true;
        m_clock->Advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(warning->text(), QString(), 3000);
    }

    // The broadcast of Timing Test waits for the second boundary on a timer: the
    // click returns at once and the window's thread stays free.
    void timingTestBroadcastsAtTheNextSecond() {
        // Leaves one millisecond to the next second, so a broadcast sent straight from the click
        // would show up in the count below.
        m_clock->Advance(std::chrono::milliseconds(999));
        auto dialog = MakeDialog();
        QTest::mouseClick(Control<QPushButton>(*dialog, "button1008"), Qt::LeftButton);
        QCOMPARE(m_sender->broadcasts, 0);
        QVERIFY(m_clock->Waits().empty());
        QCOMPARE(Control<QLineEdit>(*dialog, "edit1013")->text(),
                 QString::fromStdString(LoadResString(565)));
        // Reaching the boundary on the test clock is not enough: the window's timer still has to
        // fire, which it does inside the polling check.
        m_clock->Advance(std::chrono::milliseconds(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_sender->broadcasts, 1, 2000);
    }

    // Timing Test in IP mode over an empty card list says so, and where cards are
    // added, on the whole width of the status line.
    void timingTestOverNoCardsSaysHowToAddThem_data() {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("status");
        QTest::newRow("English") << false
                                 << QStringLiteral(
                                        "Status:Card list empty; add cards in IP-Model Set");
        QTest::newRow("Chinese") << true
                                 << QStringLiteral("状态：控制卡列表为空，请用“IP模式设置”添加");
    }
    void timingTestOverNoCardsSaysHowToAddThem() {
        QFETCH(bool, chinese);
        QFETCH(QString, status);
        SetLanguage(chinese ? Language::Chinese : Language::English);
        WriteSettings("[INIT]\nCorrectMode=1\n");
        // The real pass has to run here, because a sender that only counts would never find the
        // card list empty.
        auto dialog = MakeDialog(true);
        dialog->show();
        QTest::mouseClick(Control<QPushButton>(*dialog, "button1008"), Qt::LeftButton);
        // Switched back before the first check, since a failing check leaves the function at once
        // and would pass Chinese on to the next test.
        SetLanguage(Language::English);
        QCOMPARE(m_sender->passes, 1);
        QLineEdit* line = Control<QLineEdit>(*dialog, "edit1013");
        QCOMPARE(line->text(), status);
        // The room inside the frame, less the margins the edit keeps on either side.
        QStyleOptionFrame option;
        // initFrom copies the rectangle and state but not the frame width, so the next line sets
        // it; without it the style would report too much room.
        option.initFrom(line);
        option.lineWidth = line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line);
        // The 4 stands for two pixels on each side. In a style that takes off only a one-pixel
        // frame, an edit 300 pixels wide leaves 300 - 2 - 4 = 294 for the text.
        const int room =
            line->style()->subElementRect(QStyle::SE_LineEditContents, &option, line).width() - 4;
        QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= room,
                 qPrintable(QStringLiteral("%1 pixels of text, room for %2")
                                .arg(line->fontMetrics().horizontalAdvance(line->text()))
                                .arg(room)));
        QVERIFY(m_boxes.shown.empty());
    }

    void longStatusShowsItsBeginning() {
        auto dialog = MakeDialog();
        dialog->show();
        dialog->SetStatusLine(FormatText(kFmtPassCounts, 10000, 100000, 100000));
        QLineEdit* status = Control<QLineEdit>(*dialog, "edit1013");
        // Makes sure the text really is too long, as the next check would otherwise prove little.
        QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) > status->width());
        // A line edit scrolls to keep its cursor in view and setText leaves the cursor at the end,
        // so position 0 is what keeps the beginning visible.
        QCOMPARE(status->cursorPosition(), 0);
    }

    void startsFromSettingsInIpMode() {
        WriteSettings("[INIT]\nbStart=1\nnSel=1\nTimer=5\nCorrectMode=1\n");
        auto dialog = MakeDialog();
        QVERIFY(dialog->Scheduler().bRunning);
        // nSel=1 means minutes, and the reload value is one second above the interval: 5 * 60 + 1
        // = 301.
        QCOMPARE(dialog->Scheduler().nReload, std::chrono::seconds(301));
        QCOMPARE(dialog->Scheduler().CorrectMode, CorrectionMode::Ip);
        QVERIFY(Control<QCheckBox>(*dialog, "check1006")->isChecked());
        QVERIFY(!Control<QCheckBox>(*dialog, "check1006")->isEnabled());
        QCOMPARE(Control<QPushButton>(*dialog, "button1012")->text(),
                 QStringLiteral("Stop Correct"));
        QCOMPARE(Control<QLineEdit>(*dialog, "edit1013")->text(),
                 QString::fromStdString(LoadResString(567)));
        // Timer=5 passes the ten-second minimum only because the unit is minutes;
        // shortIntervalAtStartWarns uses the same 5 as seconds.
        QVERIFY(m_boxes.shown.empty());

        QFile entry(QString::fromStdString(EntryPath()));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // The newlines on both sides make the match a whole line, and the quotes are there because
        // of the blank in the path.
        QVERIFY2(text.contains("\nExec=\"" + QByteArray::fromStdString(Executable()) + "\"\n"),
                 text.constData());
        // Nothing goes out at the start; the first correction waits for the interval.
        QCOMPARE(m_sender->passes + m_sender->broadcasts, 0);
    }

    // Start and stop as the controls show them: the caption of 1012, which controls
    // take input, the status line and the countdown of the time line.
    void autoCorrectStartAndStopOnTheControls() {
        auto dialog = MakeDialog();
        const char* const settingControls[] = {"edit1010",   "combo1011",  "check1006",
                                               "button1007", "button1008", "combo1017",
                                               "button1016", "button1015"};
        QLineEdit* status = Control<QLineEdit>(*dialog, "edit1013");
        QPushButton* autoCorrect = Control<QPushButton>(*dialog, "button1012");
        // Ten seconds is the smallest interval that starts without a warning.
        Control<QLineEdit>(*dialog, "edit1010")->setText(QStringLiteral("10"));

        QTest::mouseClick(autoCorrect, Qt::LeftButton);
        QCOMPARE(autoCorrect->text(), QString::fromStdString(LoadResString(570)));
        for (const char* name : settingControls) {
            QVERIFY2(!Control<QWidget>(*dialog, name)->isEnabled(), name);
        }
        QCOMPARE(status->text(), QString::fromStdString(LoadResString(571)));
        // Ticking by hand makes the countdown exact: the first tick shows the full 10, the second
        // 9, while the test clock stands still at 13:45:09.
        dialog->Scheduler().OnTick();
        QCOMPARE(Control<QLineEdit>(*dialog, "edit1009")->text(),
                 QString::fromStdString(FormatText(kFmtCountdown, "13:45:09 ", 10)));
        // The time line takes its text from the language in force at the tick, so the switch shows
        // in a window that is already open.
        SetLanguage(Language::Chinese);
        dialog->Scheduler().OnTick();
        QCOMPARE(Control<QLineEdit>(*dialog, "edit1009")->text(),
                 QStringLiteral("当前时间：13:45:09 离校时还有9秒"));
        SetLanguage(Language::English);

        QTest::mouseClick(autoCorrect, Qt::LeftButton);
        QCOMPARE(autoCorrect->text(), QString::fromStdString(LoadResString(568)));
        for (const char* name : settingControls) {
            // The card list and its results stay closed in broadcast mode.
            const bool cardButton = QByteArray(name).startsWith("button101");
            // Of the listed names only button1015 and button1016 begin with button101; the others,
            // 1007 and 1008 among them, must be enabled again.
            QCOMPARE(Control<QWidget>(*dialog, name)->isEnabled(), !cardButton);
        }
        QCOMPARE(status->text(), QString::fromStdString(LoadResString(569)));
        SetLanguage(Language::Chinese);
        dialog->Scheduler().OnTick();
        QCOMPARE(Control<QLineEdit>(*dialog, "edit1009")->text(),
                 QStringLiteral("当前时间：13:45:09 校时停止"));
        SetLanguage(Language::English);
    }

    // In IP mode the card buttons open; Timing Test while a pass is under way warns
    // and sends nothing.
    void timingTestTwiceInIpModeWarns() {
        auto dialog = MakeDialog();
        // Changing the index is enough to make the window switch its mode and enable the card
        // buttons; no click is needed.
        Control<QComboBox>(*dialog, "combo1017")->setCurrentIndex(1);
        QVERIFY(Control<QPushButton>(*dialog, "button1015")->isEnabled());
        QVERIFY(Control<QPushButton>(*dialog, "button1016")->isEnabled());
        QTest::mouseClick(Control<QPushButton>(*dialog, "button1008"), Qt::LeftButton);
        QCOMPARE(m_sender->passes, 1);
        QCOMPARE(Control<QLineEdit>(*dialog, "edit1013")->text(),
                 QString::fromStdString(LoadResString(567)));

        // The counting sender finishes nothing by itself, so the flag stands in for a pass that is
        // still running.
        m_sender->underWay = true;
        QTest::mouseClick(Control<QPushButton>(*dialog, "button1008"), Qt::LeftButton);
        // Still 1: the second click must end in the warning before the sender is asked for another
        // pass.
        QCOMPARE(m_sender->passes, 1);
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].caption, QString::fromStdString(LoadResString(119)));
        QCOMPARE(m_boxes.shown[0].text, QString::fromStdString(LoadResString(566)));
        QCOMPARE(m_boxes.shown[0].icon, BoxIcon::Warning);
    }

    void shortIntervalAtStartWarns() {
        WriteSettings("[INIT]\nbStart=1\nnSel=0\nTimer=5\nCorrectMode=0\n");
        auto dialog = MakeDialog();
        // The entry is written because bStart=1, even though the interval then keeps the
        // correction from starting.
        QVERIFY(QFile::exists(QString::fromStdString(EntryPath())));
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Warning"));
        QCOMPARE(m_boxes.shown[0].icon, BoxIcon::Warning);
        QCOMPARE(m_boxes.shown[0].text,
                 QStringLiteral("Correct time interval shall not be less than 10 seconds"));
        QCOMPARE(m_boxes.shown[0].owner, dialog.get());
        // The window raises the 5 to the permitted minimum but leaves the start to the user.
        QCOMPARE(Control<QLineEdit>(*dialog, "edit1010")->text(), QStringLiteral("10"));
        QVERIFY(!dialog->Scheduler().bRunning);
    }

    void runningThenClosingStoresStart() {
        auto dialog = MakeDialog();
        // The window has to be visible: QDialog turns close into reject only for a visible dialog,
        // and the settings are saved on that path.
        dialog->show();
        Control<QLineEdit>(*dialog, "edit1010")->setText(QStringLiteral("12"));
        QTest::mouseClick(Control<QPushButton>(*dialog, "button1012"), Qt::LeftButton);
        QVERIFY(dialog->Scheduler().bRunning);
        dialog->close();
        // Read afresh from the file, so the check sees what the next start will see and not the
        // window's own values. A correction that was running at the close is stored as bStart=1.
        const StartupSettings saved = LoadStartupSettings(SettingsPath().toStdString());
        QCOMPARE(saved.bStart, 1);
        QCOMPARE(saved.Timer, 12);
    }

    void intervalTextIsStoredAsTyped() {
        auto dialog = MakeDialog();
        dialog->show();
        QLineEdit* interval = Control<QLineEdit>(*dialog, "edit1010");
        // The field starts with 0, which would otherwise stand before the typed digits.
        interval->clear();
        QTest::keyClicks(interval, QStringLiteral("0a07"));  // digits only
        QCOMPARE(interval->text(), QStringLiteral("007"));
        dialog->close();
        // The text is stored and not the number, so the leading zeros survive in the file, while
        // loading it gives 7.
        QVERIFY2(ReadSettings().contains("Timer=007"), ReadSettings().constData());
        QCOMPARE(LoadStartupSettings(SettingsPath().toStdString()).Timer, 7);
    }

    void closingSaves_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close box") << false;
        QTest::newRow("Esc") << true;
    }
    void closingSaves() {
        QFETCH(bool, escape);
        // The unit, interval and mode differ from what the controls are set to below (2 to 3, 3 to
        // 4, 1 to 0), so values left over from the old file cannot pass the checks.
        WriteSettings("[INIT]\nbStart=0\nnSel=2\nTimer=3\nCorrectMode=1\n");
        auto dialog = MakeDialog();
        dialog->show();
        Control<QComboBox>(*dialog, "combo1011")->setCurrentIndex(3);
        Control<QComboBox>(*dialog, "combo1017")->setCurrentIndex(0);
        Control<QLineEdit>(*dialog, "edit1010")->setText(QStringLiteral("4"));
        if (escape) {
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        } else {
            dialog->close();
        }
        QVERIFY(!dialog->isVisible());
        // Both ways end in reject, which is why they share one result and one set of checks.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        const StartupSettings saved = LoadStartupSettings(SettingsPath().toStdString());
        QCOMPARE(saved.bStart, 0);
        QCOMPARE(saved.nSel, 3);
        QCOMPARE(saved.CorrectMode, 0);
        QCOMPARE(saved.Timer, 4);
        QVERIFY(m_boxes.shown.empty());
    }

    void autoStartBoxWritesAndRemovesEntry() {
        auto dialog = MakeDialog();
        dialog->show();
        QCheckBox* box = Control<QCheckBox>(*dialog, "check1006");
        const QString entry = QString::fromStdString(EntryPath());
        // The second round shows that the entry can be written again after it was removed.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(box->isChecked());
            QVERIFY(QFile::exists(entry));
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(!box->isChecked());
            QVERIFY(!QFile::exists(entry));
        }
        QVERIFY(m_boxes.shown.empty());
    }

    void unwritableEntryShowsMessage() {
        // A file where the configuration directory should be.
        QFile blocker(m_dir->filePath(QStringLiteral("config")));
        // Opening the file for writing creates it; its content does not matter, only that the name
        // is taken.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto dialog = MakeDialog();
        dialog->show();
        QCheckBox* box = Control<QCheckBox>(*dialog, "check1006");
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());  // the handler never changes the box
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].caption, ProgramName());
        QCOMPARE(m_boxes.shown[0].icon, BoxIcon::Warning);
        // The owner is whichever window is active at that moment, whereas
        // shortIntervalAtStartWarns expects the dialog itself.
        QCOMPARE(m_boxes.shown[0].owner, QApplication::activeWindow());
        QCOMPARE(m_boxes.shown[0].text,
                 QStringLiteral("System parameter error, can not start with the system"));
        // Clearing it again shows nothing.
        QTest::mouseClick(box, Qt::LeftButton);
        // The count is still 1, so removing an entry that was never written is no error.
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
    }

    void badCardAddressShowsMessageWithoutOwner() {
        // 300 is more than the 255 an IPv4 octet can hold, so the only card is refused and the
        // store ends up empty.
        WriteSettings("[INIT]\nnCount=1\n[Screen1]\nIpAddress=300.1.1.1\n");
        auto dialog = MakeDialog();
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].owner, nullptr);
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Tip"));
        QCOMPARE(m_boxes.shown[0].icon, BoxIcon::Warning);
        QCOMPARE(m_boxes.shown[0].text,
                 QStringLiteral("Failed to load, configuration file information error300.1.1.1\n"
                                "The file is kept as %1.bak before it is changed.")
                     .arg(SettingsPath()));
        QCOMPARE(dialog->Store().Count(), std::size_t{0});
    }

    // A settings file saved as UTF-16 is said with its reason, and closing the window
    // writes nothing into it.
    void unreadableSettingsShowMessageAndAreNotWritten() {
        // The length is given because the text contains zero bytes, at which a plain literal would
        // end: 2 bytes for the mark, 12 for [INIT] and 4 for the line end make 18.
        const QByteArray utf16("\xFF\xFE[\0I\0N\0I\0T\0]\0\r\0\n\0", 18);
        {
            // The inner block closes the file, and so flushes it, before the window reads it.
            QFile file(SettingsPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(utf16);
        }
        auto dialog = MakeDialog();
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Tip"));
        QCOMPARE(m_boxes.shown[0].text,
                 SettingsPath() + QStringLiteral(": saved as UTF-16 (\"Unicode\"), which cannot "
                                                 "be read; save it as ANSI or UTF-8; nothing is "
                                                 "written to it"));
        dialog->show();
        dialog->close();
        QCOMPARE(ReadSettings(), utf16);
        // A backup is made only ahead of a change, and here nothing may be changed.
        QVERIFY(!QFile::exists(SettingsPath() + QStringLiteral(".bak")));
    }

    // A settings file that cannot be written is named in a box, never lost in silence.
    void failedWritesAreShownWithTheFile() {
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path goes through a regular file as if it were a directory, so opening it fails with
        // "Not a directory" whatever rights the user has.
        const std::string unwritable = blocker.fileName().toStdString() + "/Set.ini";
        // Set up by hand because MakeDialog always uses the writable SettingsPath. m_sender is not
        // updated here and must not be used in this test.
        MainDialogSetup setup;
        setup.boxes = &m_boxes;
        setup.clock = m_clock.get();
        setup.sync = &m_sync;
        setup.makeSender = [](IpPass&) { return std::make_unique<CountingSender>(); };
        setup.executablePath = Executable();
        setup.relaunch = [this] { ++m_relaunches; };
        CMainDialog dialog(std::move(setup), m_stores.emplace_back(unwritable), m_reach);
        QCoreApplication::processEvents();
        // A settings file that cannot be opened for reading counts as missing, so the start is
        // silent and only the lost write is reported.
        QVERIFY(m_boxes.shown.empty());

        // Called directly because the window was never shown, and close would not lead to reject
        // then.
        dialog.reject();
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].caption, ProgramName());
        QCOMPARE(m_boxes.shown[0].icon, BoxIcon::Warning);
        QCOMPARE(m_boxes.shown[0].text,
                 QStringLiteral("Cannot write %1: Not a directory; the change is not saved.")
                     .arg(QString::fromStdString(unwritable)));

        Control<QAction>(dialog, "menu40010")->trigger();
        QCOMPARE(m_boxes.shown.size(), std::size_t{2});
        QCOMPARE(m_boxes.shown[1].text,
                 QStringLiteral("Cannot write %1/Language.ini: Not a directory; the change is not "
                                "saved.")
                     .arg(blocker.fileName()));
        // Without a stored choice a new process would start in the old language, so the failed
        // save must stop the relaunch.
        QCOMPARE(m_relaunches, 0);
    }

    void languageChoiceRelaunchesAfterSaving() {
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(!Control<QAction>(*dialog, "menu40009")->isEnabled());
        Control<QAction>(*dialog, "menu40010")->trigger();
        QCOMPARE(m_relaunches, 1);
        // Choosing a language also closes this window, and the close writes the settings checked
        // below.
        QVERIFY(!dialog->isVisible());
        QVERIFY(ReadSettings().contains("bStart=0"));
        QFile language(m_dir->filePath(QStringLiteral("Language.ini")));
        QVERIFY(language.open(QIODevice::ReadOnly));
        QCOMPARE(language.readAll().trimmed(), QByteArray("en"));
    }

    void resultsArriveWhileAnotherDialogIsOpen() {
        WriteSettings("[INIT]\nnCount=1\n[Screen1]\nIpAddress=10.78.0.5\n");
        auto dialog = MakeDialog();
        dialog->show();
        QCOMPARE(dialog->Store().Count(), std::size_t{1});
        // The result of the one card's worker comes from another thread.
        const CardId card = dialog->Store().IdAt(0);
        QString statusInside;
        // The click further down does not return while the search dialog is open. The steps are
        // therefore queued first and run inside that dialog's own event loop.
        QTimer::singleShot(0, dialog.get(), [&] {
            auto* open = dialog->findChild<CDialogGroupFind*>();
            QVERIFY(open != nullptr && open->isVisible());
            // join makes sure the result is posted, but it still has to reach the window's thread
            // through the event loop, hence the timer before the status is read.
            std::thread([&] { dialog->Pass().Results().Post({card, kOutcomeSucceeded}); }).join();
            QTimer::singleShot(100, open, [&, open] {
                statusInside = Control<QLineEdit>(*dialog, "edit1013")->text();
                // Ends the modal loop, which lets the mouse click below return.
                open->accept();
            });
        });
        QTest::mouseClick(Control<QPushButton>(*dialog, "button1007"), Qt::LeftButton);
        // The one success is the middle number of the three. The text was read while the other
        // dialog was still open, so the result did not wait for it to close.
        QCOMPARE(statusInside, QString::fromStdString(FormatText(kFmtPassCounts, 0, 1, 0)));
        QCOMPARE(dialog->Pass().Status().Succeeded().size(), std::size_t{1});
    }

    void textsFitTheirControls_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void textsFitTheirControls() {
        QFETCH(bool, chinese);
        // The controls take their texts while the window is built, so the language matters only
        // around MakeDialog and is put back right after it.
        SetLanguage(chinese ? Language::Chinese : Language::English);
        auto dialog = MakeDialog();
        SetLanguage(Language::English);
        dialog->show();
        const QRect inside = dialog->rect();
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            // A nested widget has its geometry relative to its own parent, so only direct children
            // can be compared with the window's rectangle.
            if (!widget->isVisible() || widget->parentWidget() != dialog.get()) {
                continue;
            }
            QVERIFY2(inside.contains(widget->geometry()), qPrintable(widget->objectName()));
            // Stays 0 for widgets that no branch below handles, such as line edits, so these pass
            // on position alone; the status line gets a check of its own at the end.
            int needed = 0;
            int room = widget->width();
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                // The part of the button that the style draws its text in.
                QStyleOptionButton option;
                option.initFrom(button);
                // A style may reserve a margin for the default frame, so the option has to match
                // the button or the room comes out wrong.
                option.features = button->autoDefault() ? QStyleOptionButton::AutoDefaultButton
                                                        : QStyleOptionButton::None;
                room = button->style()
                           ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                           .width();
                needed = button->fontMetrics().horizontalAdvance(button->text());
            } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
                room = TextRoom(*box);
                // Looks at each item, not just the current one, so that the widest choice fits as
                // well.
                for (int item = 0; item < box->count(); ++item) {
                    needed =
                        std::max(needed, box->fontMetrics().horizontalAdvance(box->itemText(item)));
                }
            } else if (qobject_cast<QCheckBox*>(widget)) {
                // The hint already covers the check mark and the gap beside it, so it is compared
                // with the full width.
                needed = widget->sizeHint().width();
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                needed = label->fontMetrics().horizontalAdvance(label->text());
            }
            QVERIFY2(needed <= room, qPrintable(widget->objectName()));
        }
        // The longest status text fits the status line.
        QLineEdit* status = Control<QLineEdit>(*dialog, "edit1013");
        // Three-digit counts must fit whole, unlike the far larger ones in
        // longStatusShowsItsBeginning.
        status->setText(QString::fromStdString(FormatText(kFmtPassCounts, 100, 100, 100)));
        QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) < status->width());
    }

    void minimiseWithoutNotificationArea() {
        // With a notification area the window would hide itself, which trayActions covers.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QSKIP("a notification area exists here");
        }
        auto dialog = MakeDialog();
        dialog->show();
        dialog->setWindowState(Qt::WindowMinimized);
        QVERIFY(dialog->isVisible());  // nothing could show it again once hidden
        QVERIFY(!dialog->Tray().IsShown());
    }

    void trayActions() {
        if (!qEnvironmentVariableIsSet("LUMO_EXPECT_TRAY")) {
            QSKIP("no notification area (runs under run-with-tray)");
        }
        // The tray program may still be starting, so its notification area gets up to ten seconds
        // to appear.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        CTrayIcon& tray = dialog->Tray();
        // The tip and the menu texts are Chinese even though the language is English here.
        QCOMPARE(tray.Tip(), QStringLiteral("广播校时软件"));
        QMenu& menu = tray.Menu();
        QCOMPARE(menu.defaultAction()->text(), QStringLiteral("Lumo校时软件"));
        QCOMPARE(menu.actions().size(), 3);
        QVERIFY(menu.actions()[1]->isSeparator());
        QCOMPARE(menu.actions()[2]->text(), QStringLiteral("退出程序"));
        QVERIFY(!menu.actions()[2]->isEnabled());

        // Qt has no public access to the widget behind a tray icon, so it is found by its internal
        // class name among the top-level windows; null while there is none.
        auto trayWidget = [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (QByteArray(widget->metaObject()->className()) == "QSystemTrayIconSys") {
                    return widget;
                }
            }
            // The cast gives this return the same type as the one above, which the deduced return
            // type of the lambda requires.
            return static_cast<QWidget*>(nullptr);
        };
        // Waits until the window is hidden and the icon can be seen, since the mouse events that
        // follow are sent to the icon's widget.
        auto minimise = [&] {
            dialog->setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(!dialog->isVisible());
            QVERIFY(tray.IsShown());
            QTRY_VERIFY(trayWidget() != nullptr && trayWidget()->isVisible());
        };

        // Double click on the icon.
        minimise();
        QTest::mouseDClick(trayWidget(), Qt::LeftButton);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(!tray.IsShown());
        QCOMPARE(dialog->focusWidget(), Control<QPushButton>(*dialog, "button1012"));

        // The menu of the right button, its first item.
        minimise();
        QTest::mousePress(trayWidget(), Qt::RightButton);
        QTest::mouseRelease(trayWidget(), Qt::RightButton);
        QTRY_VERIFY(menu.isVisible());
        // The click goes to the middle of the first action, the one that brings the window back.
        QTest::mouseClick(&menu, Qt::LeftButton, {},
                          menu.actionGeometry(menu.actions()[0]).center());
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(!tray.IsShown());

        // The program's loop goes on while the window is in the tray and ends with
        // the window's close.
        bool hiddenAndRunning = false;
        // RunMainWindow blocks until the window closes, so the steps are queued beforehand and run
        // in its loop.
        QTimer::singleShot(0, dialog.get(), [&] {
            dialog->setWindowState(Qt::WindowMinimized);
            QTimer::singleShot(300, dialog.get(), [&] {
                // That this timer fires at all shows that the loop survived hiding the only
                // window. Had the loop ended, the flag would stay false.
                hiddenAndRunning = !dialog->isVisible();
                // Brings the window back first, because closing it while hidden would not go
                // through reject and so would not save.
                emit dialog->Tray().showHide();
                dialog->close();
            });
        });
        RunMainWindow(*dialog);
        QVERIFY(hiddenAndRunning);
        // This test writes no settings of its own, so the file can only come from the window.
        QVERIFY(QFile::exists(SettingsPath()));
    }
};

// Creates the QApplication and runs the private slots, with init before each. The moc include must
// follow the class, because a Q_OBJECT class declared in a source file has its generated code
// compiled here.
QTEST_MAIN(MainDialogTest)
#include "MainDialogTest.moc"
