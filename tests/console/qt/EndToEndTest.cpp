// The desktop program as a person uses it: the main window as the program builds it,
// with the real message boxes, its own settings file (LUMOCHRON_CONFIG) and a
// simulated card on the virtual LAN of with-vlan --same-subnet. Real key presses and
// mouse clicks on the windows that have them, offscreen; once with the keyboard, once
// with the mouse wherever a mouse does it.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "cardlist/qt/ParamAyScreen.h"
#include "cardlist/qt/ScreenListDlg.h"
#include "console/qt/MainDialog.h"
#include "console/qt/TempaApp.h"
#include "correction/ClockSync.h"
#include "correction/LanCorrections.h"
#include "discovery/qt/DialogGroupFind.h"
#include "discovery/qt/SetHardParamDlg.h"
#include "link/Clock.h"
#include "res/StringTable.h"
#include "res/qt/MessageBoxes.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/SimProcess.h"

namespace {

enum class Hand { Keyboard, Mouse };

template <typename T>
T* Child(const QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(QLatin1String(name));
    if (widget == nullptr) {
        qFatal("no control %s", name);
    }
    return widget;
}

// Runs act on the next modal window of type T once it is active and has the focus;
// gives up after five seconds. act may open further modal windows.
template <typename T>
void WhenOpen(std::function<void(T&)> act) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (window == nullptr && ++*tries < 500) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        QVERIFY2(window != nullptr, T::staticMetaObject.className());
        QPointer<T> open(window);
        // Under a slow build the focus may reach the window some events after it
        // became active.
        const bool ready =
            QTest::qWaitForWindowActive(window) && QTest::qWaitFor([&open] {
                return open != nullptr && open->isAncestorOf(QApplication::focusWidget());
            });
        if (ready) {
            act(*window);
        } else {
            QTest::qFail("the window did not take the focus", __FILE__, __LINE__);
        }
        // A failed step leaves the window open; closing it lets the test end.
        if (open != nullptr && open->isVisible()) {
            QVERIFY(QTest::currentTestFailed());
            open->done(QDialog::Rejected);
        }
    });
    timer->start(10);
}

// Makes window active again once a modal window over it closed, as a window manager
// does (the offscreen platform leaves no window active), and waits for its focus.
void Settle(QWidget& window) {
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
}

// Presses Tab until target has the focus; false when two rounds of any window of the
// program pass first.
bool TabTo(QWidget* target) {
    for (int press = 0; press < 40 && QApplication::focusWidget() != target; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

// Tab from the control that has the focus goes round window and back to it, reaching
// each of the named controls on the way.
void TabAround(QWidget& window, const QStringList& names) {
    QWidget* start = QApplication::focusWidget();
    QVERIFY(start != nullptr && window.isAncestorOf(start));
    QStringList reached;
    for (int press = 0; press < 40; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        QVERIFY2(at != nullptr && window.isAncestorOf(at), qPrintable(reached.join(' ')));
        reached << at->objectName();
        if (at == start) {
            break;
        }
    }
    QVERIFY2(QApplication::focusWidget() == start, qPrintable(reached.join(' ')));
    for (const QString& name : names) {
        QVERIFY2(reached.contains(name), qPrintable(name + " not in " + reached.join(' ')));
    }
}

// A button pressed: Tab to it and Return, or a click.
void Press(Hand hand, QPushButton* button) {
    if (hand == Hand::Mouse) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    QVERIFY2(TabTo(button), qPrintable(button->objectName()));
    QTest::keyClick(button, Qt::Key_Return);
}

// A row chosen: Tab to the list, Down, Up to the first row and Down to it; or a
// click on it.
void ChooseRow(Hand hand, QTableWidget& list, int row) {
    if (hand == Hand::Mouse) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row, 1)).center());
        return;
    }
    QVERIFY(TabTo(&list));
    // A move selects; the current row may be the first one without being selected.
    QTest::keyClick(&list, Qt::Key_Down);
    for (int up = 0; up < list.rowCount(); ++up) {
        QTest::keyClick(&list, Qt::Key_Up);
    }
    for (int down = 0; down < row; ++down) {
        QTest::keyClick(&list, Qt::Key_Down);
    }
    QCOMPARE(list.selectionModel()->selectedRows().value(0).row(), row);
}

void DoubleClickRow(QTableWidget& list, int row) {
    const QPoint at = list.visualItemRect(list.item(row, 1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

// Text typed over what an edit holds, after Tab or a click into it.
void Type(Hand hand, QLineEdit* edit, const QString& text) {
    if (hand == Hand::Mouse) {
        QTest::mouseClick(edit, Qt::LeftButton);
    } else {
        QVERIFY(TabTo(edit));
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// A dialog closed: Escape, or a click on its close button.
void Close(Hand hand, QDialog& dialog, const char* closeButton) {
    if (hand == Hand::Mouse) {
        QTest::mouseClick(Child<QPushButton>(dialog, closeButton), Qt::LeftButton);
    } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    QVERIFY(!dialog.isVisible());
}

BoxAnswer BoxAnswerOf(Hand hand) {
    return hand == Hand::Mouse ? BoxAnswer::Click : BoxAnswer::Return;
}

}  // namespace

Q_DECLARE_METATYPE(Hand)

class EndToEndTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    SimProcess m_sim;

    QString SettingsPath() const { return m_dir->filePath(QStringLiteral("Set.ini")); }
    QByteArray ReadSettings() const {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Find, waiting for the search and for any box it shows to be answered.
    static void Find(Hand hand, CDialogGroupFind& find) {
        QSignalSpy finished(&find, &CDialogGroupFind::SearchFinished);
        if (hand == Hand::Keyboard) {
            // Return from the list presses the default button.
            QVERIFY(TabTo(&find.List()));
            QTest::keyClick(&find.List(), Qt::Key_Return);
        } else {
            QTest::mouseClick(Child<QPushButton>(find, "button1107"), Qt::LeftButton);
        }
        QVERIFY(finished.count() > 0 || finished.wait(20000));
        Settle(find);
    }

    void Discovery(Hand hand, CDialogGroupFind& find) {
        QTableWidget& list = find.List();
        if (hand == Hand::Keyboard) {
            TabAround(find, {"list1108", "button1107", "button2"});
        }
        // No card answers yet: "No control card found", closed as a person closes it.
        AnsweredBox none;
        AnswerNextBox(BoxAnswerOf(hand), none);
        Find(hand, find);
        QVERIFY(none.seen);
        QCOMPARE(none.text, QStringLiteral("No control card found"));
        QVERIFY2(!none.stayedOpen, "the no-card box stayed open");
        QCOMPARE(list.rowCount(), 0);

        std::string error;
        QVERIFY2(m_sim.Start({"--card", "10.77.128.5"}, error), error.c_str());
        Find(hand, find);
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.item(0, 1)->text(), QStringLiteral("10.77.128.5"));

        // The card moves to 10.77.128.10 through the network dialog, which only a
        // double-click on its row opens.
        AnsweredBox set;
        WhenOpen<LumoSetHardParamDlg>([hand, &set](LumoSetHardParamDlg& dialog) {
            if (hand == Hand::Keyboard) {
                TabAround(dialog, {"button1", "button2", "edit1002", "edit1003", "edit1004"});
            }
            Type(hand, Child<QLineEdit>(dialog, "edit1002"), QStringLiteral("10.77.128.10"));
            AnswerNextBox(BoxAnswerOf(hand), set);
            if (hand == Hand::Keyboard) {
                // Return in an edit presses the default button, Set.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                QTest::mouseClick(Child<QPushButton>(dialog, "button1"), Qt::LeftButton);
            }
            // The card is reached off the window's thread; the dialog closes after the box.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
        });
        DoubleClickRow(list, 0);
        Settle(find);
        QVERIFY(set.seen);
        QCOMPARE(set.text, QStringLiteral("Set hardware parameters OK"));
        QVERIFY(!set.stayedOpen);
        Find(hand, find);
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.item(0, 1)->text(), QStringLiteral("10.77.128.10"));

        // The dialog opened again from the row closes as the others do.
        WhenOpen<LumoSetHardParamDlg>(
            [hand](LumoSetHardParamDlg& dialog) { Close(hand, dialog, "button2"); });
        DoubleClickRow(list, 0);
        Settle(find);
        Close(hand, find, "button2");
    }

    void CardList(Hand hand, CScreenListDlg& dialog) {
        auto* list = Child<QTableWidget>(dialog, "list1014");
        if (hand == Hand::Keyboard) {
            TabAround(dialog, {"list1014", "button110", "button111", "button112", "button1"});
        }
        // Add 10.0.1.1, port 5005.
        WhenOpen<CParamAyScreen>([hand](CParamAyScreen& settings) {
            if (hand == Hand::Keyboard) {
                TabAround(settings, {"combo1157", "edit1023", "button1007", "button1008"});
            }
            Type(hand, Child<QLineEdit>(settings, "edit1159"), QStringLiteral("5005"));
            Type(hand, Child<QLineEdit>(settings, "edit1023"), QStringLiteral("10.0.1.1"));
            if (hand == Hand::Keyboard) {
                // Return in the edit is the OK command.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                QTest::mouseClick(Child<QPushButton>(settings, "button1007"), Qt::LeftButton);
            }
            QVERIFY(!settings.isVisible());
        });
        Press(hand, Child<QPushButton>(dialog, "button110"));
        Settle(dialog);
        QCOMPARE(list->rowCount(), 4);
        QVERIFY(ReadSettings().contains("nCount=4"));
        QVERIFY(ReadSettings().contains("IpAddress=10.0.1.1"));

        // The first card's port becomes 6001: Modify or a double-click on the row.
        WhenOpen<CParamAyScreen>([hand](CParamAyScreen& settings) {
            QCOMPARE(Child<QLineEdit>(settings, "edit1023")->text(), QStringLiteral("10.0.0.1"));
            Type(hand, Child<QLineEdit>(settings, "edit1159"), QStringLiteral("6001"));
            Press(hand, Child<QPushButton>(settings, "button1007"));
            QVERIFY(!settings.isVisible());
        });
        if (hand == Hand::Keyboard) {
            ChooseRow(hand, *list, 0);
            Press(hand, Child<QPushButton>(dialog, "button112"));
        } else {
            DoubleClickRow(*list, 0);
        }
        Settle(dialog);
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("6001"));
        QVERIFY(ReadSettings().contains("NetPort=6001"));

        // The settings dialog closes unchanged.
        WhenOpen<CParamAyScreen>(
            [hand](CParamAyScreen& settings) { Close(hand, settings, "button1008"); });
        ChooseRow(hand, *list, 0);
        Press(hand, Child<QPushButton>(dialog, "button112"));
        Settle(dialog);

        // Delete the second card, then Delete again: 576, no other card gone.
        ChooseRow(hand, *list, 1);
        auto* remove = Child<QPushButton>(dialog, "button111");
        Press(hand, remove);
        QCOMPARE(list->rowCount(), 3);
        AnsweredBox select;
        AnswerNextBox(BoxAnswerOf(hand), select);
        Press(hand, remove);
        Settle(dialog);
        QVERIFY(select.seen);
        QCOMPARE(select.text, QStringLiteral("Select a control card in the left list"));
        QVERIFY(!select.stayedOpen);
        QCOMPARE(list->rowCount(), 3);
        const QByteArray written = ReadSettings();
        QVERIFY(written.contains("nCount=3"));
        QVERIFY(written.contains("IpAddress=10.0.0.1"));
        QVERIFY(!written.contains("IpAddress=10.0.0.2"));
        QVERIFY(written.contains("IpAddress=10.0.0.3"));
        QVERIFY(written.contains("IpAddress=10.0.1.1"));
        Close(hand, dialog, "button1");
    }

private slots:
    void init() {
        SetLanguage(Language::English);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        qputenv("HOME", m_dir->filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toUtf8());
        qputenv("LUMOCHRON_CONFIG", SettingsPath().toUtf8());
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[INIT]\nbStart=0\nnSel=0\nTimer=10\nCorrectMode=1\nnCount=3\n");
        for (int n = 1; n <= 3; ++n) {
            file.write(
                QStringLiteral("[Screen%1]\nCardType=21\nNetPort=5005\nIpAddress=10.0.0.%1\n")
                    .arg(n)
                    .toLatin1());
        }
    }
    void cleanup() { m_sim.Stop(); }

    void aPersonFindsMovesAndListsCards_data() {
        QTest::addColumn<Hand>("hand");
        QTest::newRow("keyboard") << Hand::Keyboard;
        QTest::newRow("mouse") << Hand::Mouse;
    }
    void aPersonFindsMovesAndListsCards() {
        QFETCH(Hand, hand);
        std::string error;
        QVERIFY2(InVirtualLan(error), error.c_str());

        // The main window as the program builds it.
        CardStore store(CTempaApp::SettingsPath());
        ReachRegister reach;
        MainDialogSetup setup;
        setup.boxes = &MessageBoxes::Screen();
        setup.clock = &Clock::System();
        setup.sync = &ClockSync::System();
        setup.makeSender = [](IpPass& pass) { return std::make_unique<LanCorrections>(pass); };
        setup.executablePath = m_dir->filePath(QStringLiteral("lumochron")).toStdString();
        setup.relaunch = [] {};
        CMainDialog main(std::move(setup), store, reach);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        if (hand == Hand::Keyboard) {
            TabAround(main, {"button1007", "button1015", "button1012", "button1008"});
        }

        WhenOpen<CDialogGroupFind>([this, hand](CDialogGroupFind& find) { Discovery(hand, find); });
        Press(hand, Child<QPushButton>(main, "button1007"));
        Settle(main);

        WhenOpen<CScreenListDlg>([this, hand](CScreenListDlg& list) { CardList(hand, list); });
        Press(hand, Child<QPushButton>(main, "button1015"));
        Settle(main);

        // Escape closes the main window too.
        QSignalSpy finished(&main, &QDialog::finished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!main.isVisible());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndTest.moc"
