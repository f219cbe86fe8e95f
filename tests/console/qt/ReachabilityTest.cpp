// Every window and dialog of the desktop program, in English and in Chinese, as a
// keyboard and screen-reader user meets it: each enabled, visible control is reached
// by Tab from where the focus starts, each has an accessible name, and the program's
// message boxes close with Return and with Escape. Real key events on the offscreen
// platform.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>

#include "cardlist/qt/ParamAyScreen.h"
#include "cardlist/qt/ScreenListDlg.h"
#include "console/qt/MainDialog.h"
#include "discovery/qt/DialogGroupFind.h"
#include "discovery/qt/SetHardParamDlg.h"
#include "res/StringTable.h"
#include "res/qt/MessageBoxes.h"
#include "tests/correction/CorrectionDoubles.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/RecordingBoxes.h"

namespace {

// The controls a person works with: the dialog's own widgets that take the focus by
// Tab and are shown and enabled.
QList<QWidget*> Controls(QWidget& window) {
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisible() &&
            widget->isEnabled()) {
            controls << widget;
        }
    }
    return controls;
}

QString AccessibleName(QWidget& widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

// The control of window that has the focus, or the window's own name.
QString FocusName(QWidget& window) {
    QWidget* focus = QApplication::focusWidget();
    while (focus != nullptr && focus->parentWidget() != &window) {
        focus = focus->parentWidget();
    }
    return focus != nullptr ? focus->objectName() : QStringLiteral("(none)");
}

}  // namespace

class ReachabilityTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingBoxes m_boxes;
    TestClock m_clock;
    TestClockSync m_sync;
    // What the application lends the windows: a store for each window, and the reach.
    std::deque<CardStore> m_stores;
    ReachRegister m_reach;

    QString SettingsPath() const { return m_dir->filePath(QStringLiteral("Set.ini")); }

    // Shows the window, walks it by Tab and notes every control that Tab does not
    // reach or that has no accessible name.
    static void CheckWindow(QWidget& window, QStringList& problems) {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) {
            problems << window.windowTitle() + ": never active";
            return;
        }
        const QList<QWidget*> controls = Controls(window);
        QStringList reached;
        for (int press = 0; press < 2 * controls.size() + 2; ++press) {
            reached << FocusName(window);
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : &window, Qt::Key_Tab);
        }
        for (QWidget* control : controls) {
            if (!reached.contains(control->objectName())) {
                problems << window.windowTitle() + ": Tab never reaches " + control->objectName() +
                                " (reached " + reached.join(' ') + ")";
            }
            if (AccessibleName(*control).isEmpty()) {
                problems << window.windowTitle() + ": no accessible name for " +
                                control->objectName();
            }
        }
        window.hide();
    }

    std::unique_ptr<CMainDialog> MainWindow() {
        MainDialogSetup setup;
        setup.boxes = &m_boxes;
        setup.clock = &m_clock;
        setup.sync = &m_sync;
        setup.makeSender = [](IpPass&) { return std::make_unique<CountingSender>(); };
        setup.executablePath = m_dir->filePath(QStringLiteral("lumochron")).toStdString();
        setup.relaunch = [] {};
        auto dialog = std::make_unique<CMainDialog>(
            std::move(setup), m_stores.emplace_back(SettingsPath().toStdString()), m_reach);
        QCoreApplication::processEvents();
        return dialog;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        qputenv("HOME", m_dir->filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toUtf8());
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "[INIT]\nnCount=2\n[Screen1]\nCardType=21\nNetPort=5005\nIpAddress=10.0.0.1\n"
            "[Screen2]\nCardType=31\nNetPort=5005\nIpAddress=10.0.0.2\n");
        m_boxes.shown.clear();
    }
    void cleanup() { SetLanguage(Language::English); }

    void everyControlIsReachedByTabAndNamed_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void everyControlIsReachedByTabAndNamed() {
        QFETCH(bool, chinese);
        SetLanguage(chinese ? Language::Chinese : Language::English);

        QStringList problems;
        auto main = MainWindow();
        CheckWindow(*main, problems);

        CDialogGroupFind find(m_boxes, main->Store(), [] {
            SearchOutcome outcome;
            outcome.status = SearchStatus::Found;
            FoundCard card;
            card.typeCode = 5;
            outcome.cards.assign(3, card);
            return outcome;
        });
        QSignalSpy finished(&find, &CDialogGroupFind::SearchFinished);
        find.OnFind();
        QVERIFY(finished.wait(5000));
        CheckWindow(find, problems);

        LumoSetHardParamDlg network(m_boxes, 5, "10.0.0.5");
        CheckWindow(network, problems);

        CardStore& store = m_stores.emplace_back(SettingsPath().toStdString());
        StatusLists status;
        CScreenListDlg list(store, m_reach, status, m_boxes, m_clock, nullptr);
        QVERIFY(!list.Store().LoadCardList());
        list.OnInitDialog();
        CheckWindow(list, problems);

        ScreenInfo record;
        CParamAyScreen settings(record, m_boxes, nullptr);
        CheckWindow(settings, problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // Both kinds of box, in both languages, close with Return and with Escape.
    void messageBoxesCloseWithReturnAndEscape_data() {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("escape");
        for (const bool chinese : {false, true}) {
            for (const bool plain : {false, true}) {
                for (const bool escape : {false, true}) {
                    QTest::addRow("%s, %s, %s", chinese ? "Chinese" : "English",
                                  plain ? "plain" : "application", escape ? "Escape" : "Return")
                        << chinese << plain << escape;
                }
            }
        }
    }
    void messageBoxesCloseWithReturnAndEscape() {
        QFETCH(bool, chinese);
        QFETCH(bool, plain);
        QFETCH(bool, escape);
        SetLanguage(chinese ? Language::Chinese : Language::English);
        QDialog owner;
        owner.show();
        AnsweredBox box;
        AnswerNextBox(escape ? BoxAnswer::Escape : BoxAnswer::Return, box);
        MessageBoxes::Screen().Show(plain
                                        ? PlainBox(&owner, BoxIcon::None, 119, QStringLiteral("x"))
                                        : ApplicationBox(QStringLiteral("x")));
        QVERIFY(box.seen);
        QVERIFY(!box.stayedOpen);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ReachabilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReachabilityTest.moc"
