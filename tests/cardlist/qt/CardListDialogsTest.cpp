// The card list and communication settings dialogs through their real widgets on the
// offscreen platform; message boxes are answered by the recording seam, or shown for
// real and answered by real keys and clicks.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "cardlist/CardRows.h"
#include "cardlist/qt/ParamAyScreen.h"
#include "cardlist/qt/ScreenListDlg.h"
#include "res/StringTable.h"
#include "res/qt/DialogFont.h"
#include "res/qt/DialogUnits.h"
#include "tests/correction/CorrectionDoubles.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/RecordingBoxes.h"

namespace {

// Finds a descendant of the dialog by object name and by type; a widget of that name but of
// another class counts as missing. A miss ends the whole test program through qFatal, so callers
// use the result without a null check. With T as QWidget any kind of control matches, which the
// geometry checks rely on.
template <typename T>
T* Control(QWidget& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        qFatal("no control %s", name);
    }
    return widget;
}

// Runs `act` on the settings dialog once its modal run has begun; gives up after
// five seconds.
void WhenSettingsOpen(std::function<void(CParamAyScreen&)> act) {
    // The timer has no parent and outlives this call, which returns before the dialog exists. The
    // caller arms it first and then makes the click that runs the dialog, since that click does
    // not return until the dialog closes; the ticks arrive inside the dialog's own event loop.
    auto* timer = new QTimer;
    // The count lives on the heap because the lambda is not mutable and so cannot change a plain
    // int it holds by value.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        auto* settings = qobject_cast<CParamAyScreen*>(QApplication::activeModalWidget());
        // At 10 ms a tick, 499 misses return here and wait for the next tick. The 500th, after
        // about five seconds, falls through with no dialog, so the timer ends without running act
        // and the test fails on its own later checks.
        if (settings == nullptr && ++*tries < 500) {
            return;
        }
        // Stopped before act runs, because act may spin an event loop of its own and a further
        // tick would then run it a second time. The deletion is deferred because the lambda now
        // running belongs to the timer's connection.
        timer->stop();
        timer->deleteLater();
        if (settings != nullptr) {
            act(*settings);
        }
    });
    timer->start(10);
}

// Types an entry into the settings dialog and presses Set; a model of -1 is left as
// the dialog shows it.
void Enter(CParamAyScreen& settings, const QString& ip, const QString& port, int model = 0) {
    if (model >= 0) {
        Control<QComboBox>(settings, "combo1157")->setCurrentIndex(model);
    }
    // setText does not pass through key handling or a validator, so a test can put in texts that
    // typing might not produce, such as a port of 70000.
    Control<QLineEdit>(settings, "edit1159")->setText(port);
    Control<QLineEdit>(settings, "edit1023")->setText(ip);
    // The click is handled before this call returns. An accepted entry closes the dialog; a
    // refused one leaves it open, and the caller then has to close it, or the modal run that
    // opened it does not end.
    QTest::mouseClick(Control<QPushButton>(settings, "button1007"), Qt::LeftButton);
}

// Notes where the list's viewport is painted.
class PaintWatch : public QObject {
public:
    // Paint regions add up in painted from here on, so a test that wants to see one particular
    // repaint empties the region first. A grab of the viewport sends paint events as well and is
    // noted like any other.
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        // False lets the event go on to the viewport, which still paints itself.
        return false;
    }
    QRegion painted;
};

}  // namespace

// Drives the two dialogs as a user would and checks widgets, recorded message boxes, the store and
// the bytes of the settings file. Qt Test runs init before and cleanup after every test function
// and every row of its _data table, so a test begins with an empty directory, no recorded boxes
// and no pass. Usually a test writes the file, calls Open, acts through the helpers and compares.
// The dialogs share the members below, so a test can change the status lists behind an open dialog
// and then notify it.
class CardListDialogsTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can replace it; replacing it deletes the previous test's
    // directory with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Takes the place of real message boxes: a call is noted in shown and returns at once, so a
    // refusal does not block the test. Tests that provoke several boxes clear shown in between to
    // count from zero.
    RecordingBoxes m_boxes;
    TestClock m_clock;
    // What the application lends the dialogs: a store for each opening, the reach
    // register and the pass's status lists.
    std::deque<CardStore> m_stores;
    // Lent to the dialogs, so init assigns fresh values to these two objects instead of making new
    // ones.
    ReachRegister m_reach;
    StatusLists m_status;

    QString SettingsPath() const { return m_dir->filePath(QStringLiteral("Set.ini")); }
    QByteArray ReadSettings() const {
        QFile file(SettingsPath());
        // A file that cannot be opened reads as empty bytes, the same as an empty file; tests for
        // a missing file ask QFile::exists instead.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A settings file with cards at 10.0.0.1, 10.0.0.2 ... of the given types.
    void WriteCards(std::initializer_list<int> types) {
        // Opening for writing only truncates, so a second call within a test replaces the whole
        // list. The destructor closes the file on return, which puts the bytes on disk before a
        // store reads them.
        QFile file(SettingsPath());
        // QVERIFY returns from the function it stands in, here the helper. The failure is
        // recorded, but the calling test goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[INIT]\nnCount=%1\n").arg(types.size()).toLatin1());
        int n = 1;
        for (const int type : types) {
            file.write(QStringLiteral("[Screen%1]\nCardType=%2\nNetPort=%3\nIpAddress=10.0.0.%1\n")
                           .arg(n)
                           .arg(type)
                           .arg(5000 + n)
                           .toLatin1());
            ++n;
        }
    }
    std::unique_ptr<CScreenListDlg> Open(MessageBoxes* boxes = nullptr) {
        // A deque keeps references to its elements valid when it grows at the end. A test may open
        // a second dialog while the first still uses its store, which a vector could have moved.
        CardStore& store = m_stores.emplace_back(SettingsPath().toStdString());
        auto dialog = std::make_unique<CScreenListDlg>(
            store, m_reach, m_status, boxes != nullptr ? *boxes : m_boxes, m_clock, nullptr);
        // QVERIFY contains a plain return, which does not compile in a function that returns a
        // value; the lambda gives it a void function to leave. LoadCardList yields a value only on
        // failure, and a settings file that does not exist yet counts as loaded with no cards.
        [&] { QVERIFY(!dialog->Store().LoadCardList()); }();
        // Called directly, as the dialog is shown without a modal run. It comes after the load
        // because it fills the rows from the store.
        dialog->OnInitDialog();
        dialog->show();
        return dialog;
    }
    static QTableWidget* List(CScreenListDlg& dialog) {
        return Control<QTableWidget>(dialog, "list1014");
    }
    static QStringList Column(CScreenListDlg& dialog, int column) {
        QStringList texts;
        for (int row = 0; row < List(dialog)->rowCount(); ++row) {
            // Every row must have an item in the asked column, since item gives null for a cell
            // that was not set. A card of unknown type therefore needs an item with empty text,
            // not a missing one.
            texts << List(dialog)->item(row, column)->text();
        }
        return texts;
    }
    static int Selected(CScreenListDlg& dialog) {
        const QModelIndexList rows = List(dialog)->selectionModel()->selectedRows();
        // Gives the row when exactly one is selected, -1 for none and -2 for several, so a
        // selection that grew by mistake cannot pass for a single row.
        return rows.size() == 1 ? rows[0].row() : (rows.empty() ? -1 : -2);
    }
    static void Click(CScreenListDlg& dialog, const char* button) {
        QTest::mouseClick(Control<QPushButton>(dialog, button), Qt::LeftButton);
    }
    // The colour a row is painted in, sampled in its address cell.
    static QColor RowColour(CScreenListDlg& dialog, int row) {
        QTableWidget* list = List(dialog);
        // The grab renders the viewport anew at this moment. It shows the colour a row would have
        // now, not that the dialog asked for a repaint; PaintWatch covers that.
        const QImage image = list->viewport()->grab().toImage();
        const QRect cell = list->visualRect(list->model()->index(row, 3));
        // Three pixels in from the right edge of column 3 at half height, which keeps the sample
        // clear of the text and of the grid line.
        return image.pixelColor(cell.right() - 3, cell.center().y());
    }

private slots:
    // The expected texts are English unless a test sets Chinese for itself.
    void initTestCase() { SetLanguage(Language::English); }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_boxes.shown.clear();
        // Assigned in place so that results and reach history from an earlier test do not colour
        // rows or fill tooltips in this one.
        m_reach = ReachRegister();
        m_status = StatusLists();
    }
    void cleanup() {
        // Runs also after a failed check has left a test early, so a Chinese test cannot pass its
        // language on to the next one.
        SetLanguage(Language::English);
        // The dialogs are locals of the test functions and are gone by now, so no dialog is left
        // with a reference to a store destroyed here.
        m_stores.clear();
    }

    // The template has no column for a card's name: each cell of its row shows it as
    // the tooltip; a card without one has none.
    void aCardsNameIsItsRowsTooltip() {
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written by hand because WriteCards has no name key and encodes as Latin-1, which cannot
        // hold this name. Both cards have an address, so the second row exists and shows what a
        // card without a name gets.
        file.write(
            QStringLiteral("[INIT]\nnCount=2\n[Screen1]\nIpAddress=10.0.0.1\nName=站台 3 东\n"
                           "[Screen2]\nIpAddress=10.0.0.2\n")
                .toUtf8());
        // Closed before Open, since the bytes may still sit in the file object's buffer and the
        // store reads the file by its path.
        file.close();
        auto dialog = Open();
        QTableWidget* list = List(*dialog);
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(list->item(0, column)->toolTip(), QStringLiteral("站台 3 东"));
            QCOMPARE(list->item(1, column)->toolTip(), QString());
        }
    }

    void listDialogTemplate_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void listDialogTemplate() {
        QFETCH(bool, chinese);
        SetLanguage(chinese ? Language::Chinese : Language::English);
        auto dialog = Open();
        // The expected sizes are in dialog units, turned into pixels with the dialog font. The
        // checks thus follow the font of the machine instead of fixing pixel values.
        const DialogUnits units(DialogFont());
        QCOMPARE(dialog->size(), QSize(units.X(432), units.Y(198)));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->windowTitle(),
                 chinese ? QStringLiteral("控制卡参数") : QStringLiteral("Card Parameters"));
        QVERIFY(!dialog->windowIcon().isNull());
        const struct {
            const char* name;
            const char* english;
            const char* chinese;
            QRect rect;
        } controls[] = {
            {"button111", "Delete", "删除卡", units.Rect(383, 53, 42, 14)},
            {"button112", "Modify", "修改", units.Rect(383, 77, 42, 14)},
            {"button1", "Close", "退出", units.Rect(383, 168, 42, 14)},
            {"button110", "Add", "添加卡", units.Rect(383, 30, 42, 14)},
        };
        for (const auto& control : controls) {
            auto* button = Control<QPushButton>(*dialog, control.name);
            QCOMPARE(button->geometry(), control.rect);
            QCOMPARE(button->text(),
                     QString::fromUtf8(chinese ? control.chinese : control.english));
        }
        QTableWidget* list = List(*dialog);
        QCOMPARE(list->geometry(), units.Rect(10, 8, 365, 176));
        const QStringList titles = chinese ? QStringList{"序号", "控制卡型号", "IP地址", "端口号"}
                                           : QStringList{"Index", "Type", "IP address", "Port"};
        const int widths[] = {40, 150, 100, 55};
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(list->horizontalHeaderItem(column)->text(), titles[column]);
            QCOMPARE(list->columnWidth(column), widths[column]);
        }
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(list->showGrid());

        // The focus chain is a ring, so the walk starts after the dialog and ends when it comes
        // back to it. Only direct children that accept focus are kept; the inner widgets of the
        // table are in the ring too but have another parent.
        QStringList chain;
        for (QWidget* widget = dialog->nextInFocusChain(); widget != dialog.get();
             widget = widget->nextInFocusChain()) {
            if (widget->parentWidget() == dialog.get() && widget->focusPolicy() != Qt::NoFocus) {
                chain << widget->objectName();
            }
        }
        // Delete comes first and so has the focus on opening. The list stands between Close and
        // Add, which gives the targets of Shift+Tab and Tab in tabLeavesTheList.
        QCOMPARE(chain,
                 (QStringList{"button111", "button112", "button1", "list1014", "button110"}));
    }

    void settingsDialogTemplate_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void settingsDialogTemplate() {
        QFETCH(bool, chinese);
        SetLanguage(chinese ? Language::Chinese : Language::English);
        ScreenInfo record;
        CParamAyScreen settings(record, m_boxes, nullptr);
        const DialogUnits units(DialogFont());
        QCOMPARE(settings.size(), QSize(units.X(270), units.Y(165)));
        QCOMPARE(settings.minimumSize(), settings.maximumSize());
        QCOMPARE(settings.windowTitle(), chinese ? QStringLiteral("控制卡通讯设置")
                                                 : QStringLiteral("Communication Settings"));
        // The labels have a second rectangle because the Chinese template places them differently;
        // combos, edits and buttons have the same one twice. The empty texts of the combos and
        // edits are not compared, as the loop reads text from buttons and labels only.
        const struct {
            const char* name;
            const char* english;
            const char* chinese;
            QRect rect;
            QRect chineseRect;
        } controls[] = {
            {"combo1157", "", "", units.Rect(54, 17, 86, 13), units.Rect(61, 17, 86, 13)},
            {"combo1158", "", "", units.Rect(202, 17, 55, 13), units.Rect(202, 17, 55, 13)},
            {"edit1159", "", "", units.Rect(61, 111, 46, 14), units.Rect(61, 111, 46, 14)},
            {"edit1023", "", "", units.Rect(162, 111, 95, 14), units.Rect(162, 111, 95, 14)},
            {"button1007", "Set", "确定", units.Rect(51, 147, 50, 14), units.Rect(51, 147, 50, 14)},
            {"button1008", "Cancle", "取消", units.Rect(159, 147, 50, 14),
             units.Rect(159, 147, 50, 14)},
            {"labelInterface", "Interface:", "串行接口:", units.Rect(19, 63, 38, 8),
             units.Rect(21, 64, 37, 8)},
            {"labelBaud", "Baud:", "波特率:", units.Rect(192, 64, 20, 8),
             units.Rect(185, 64, 28, 8)},
            {"labelPort", "Port:", "屏幕端口:", units.Rect(33, 114, 19, 8),
             units.Rect(21, 114, 37, 8)},
            {"label1174", "IP Address:", "IP地址:", units.Rect(121, 113, 37, 8),
             units.Rect(125, 114, 32, 8)},
            {"labelCardType", "Card Type:", "控制器型号:", units.Rect(13, 19, 36, 8),
             units.Rect(13, 19, 45, 8)},
            {"labelCommunication", "Communication:", "通讯方式:", units.Rect(142, 19, 56, 8),
             units.Rect(161, 19, 37, 8)},
            {"groupSerial", "Serial Port Setup", "串口设置", units.Rect(4, 44, 262, 43),
             units.Rect(4, 44, 262, 43)},
        };
        for (const auto& control : controls) {
            QWidget* widget = Control<QWidget>(settings, control.name);
            QCOMPARE(widget->geometry(), chinese ? control.chineseRect : control.rect);
            const QString text = QString::fromUtf8(chinese ? control.chinese : control.english);
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                QCOMPARE(button->text(), text);
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                QCOMPARE(label->text(), text);
            }
        }
        // Every label shows its whole text, two dialog units clear of the control it names.
        for (QLabel* label : settings.findChildren<QLabel*>()) {
            const int advance = label->fontMetrics().horizontalAdvance(label->text());
            // Right-aligned text ends at the label's right edge whatever its length; other text
            // ends its own width after the label's left edge. The gap is measured from there, so
            // spare room inside a label does not count against it.
            const int textEnd = (label->alignment() & Qt::AlignRight) ? label->geometry().right()
                                                                      : label->x() + advance;
            // The first check catches text cut off by its label, the second text that crowds the
            // control. Every label needs a buddy, as its position is read without a null check.
            // For label1174 in English the label ends at unit 158 and edit1023 begins at 162,
            // which leaves 4 units where 2 are asked.
            QVERIFY2(advance <= label->width(), qPrintable(label->text()));
            QVERIFY2(
                label->buddy()->x() - textEnd >= units.X(2),
                qPrintable(label->text() + QStringLiteral(" ends at %1, its control begins at %2")
                                               .arg(textEnd)
                                               .arg(label->buddy()->x())));
        }
        QCOMPARE(Control<QLabel>(settings, "label1174")->buddy(),
                 Control<QWidget>(settings, "edit1023"));
        QVERIFY(Control<QLabel>(settings, "label1174")->alignment() & Qt::AlignRight);

        // The same walk as for the list dialog. The filter asks for the focus policy and not for
        // the enabled state, so the combos that are disabled on a new record still have their
        // place in the expected order.
        QStringList chain;
        for (QWidget* widget = settings.nextInFocusChain(); widget != &settings;
             widget = widget->nextInFocusChain()) {
            if (widget->parentWidget() == &settings && widget->focusPolicy() != Qt::NoFocus) {
                chain << widget->objectName();
            }
        }
        QCOMPARE(chain,
                 (QStringList{"combo1157", "combo1158", "combo1117", "combo1118", "combo1121",
                              "edit1159", "edit1023", "button1007", "button1008"}));
    }

    void settingsDialogOnANewRecord() {
        ScreenInfo record;
        // Set to a value the dialog does not keep, so that the next check proves the constructor
        // writes to the caller's record. The mode is changed even if the dialog is later
        // cancelled.
        record.CommunicationMode = 0;
        CParamAyScreen settings(record, m_boxes, nullptr);
        QCOMPARE(record.CommunicationMode, 1);  // at construction
        settings.show();
        // Only the model can be chosen. The communication mode is fixed at Network, index 1, and
        // the serial combos are disabled; combo1118 has no entries, hence its index of -1.
        const struct {
            const char* name;
            QStringList items;
            int selected;
            bool enabled;
        } boxes[] = {
            {"combo1157",
             {"LM2100-0/1/2/3/4/5", "LM2200-0/1/2", "LM2300-1/2/3", "LM3100-1/2/3/4/5",
              "LM3200-1/2", "LM3300-1/2"},
             0,
             true},
            {"combo1158", {"Serial", "Network", "U Disk Con"}, 1, false},
            {"combo1117", {"RS232", "RS485"}, 0, false},
            {"combo1118", {}, -1, false},
            {"combo1121", {"9600", "57600"}, 0, false},
        };
        for (const auto& box : boxes) {
            QComboBox* combo = Control<QComboBox>(settings, box.name);
            QStringList items;
            for (int i = 0; i < combo->count(); ++i) {
                items << combo->itemText(i);
            }
            QCOMPARE(items, box.items);
            QCOMPARE(combo->currentIndex(), box.selected);
            QCOMPARE(combo->isEnabled(), box.enabled);
        }
        QCOMPARE(Control<QLineEdit>(settings, "edit1159")->text(), QStringLiteral("0"));
        QVERIFY(Control<QLineEdit>(settings, "edit1159")->isEnabled());
        QCOMPARE(Control<QLineEdit>(settings, "edit1023")->text(), QString());

        // Port and address are both unusable here: the port shows 0 and the address is empty. The
        // single box is about the port, so 0 counts as no port given and the port is checked
        // before the address.
        QTest::mouseClick(Control<QPushButton>(settings, "button1007"), Qt::LeftButton);
        QVERIFY(settings.isVisible());
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("Please input Port"));
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Warning"));
        QCOMPARE(m_boxes.shown[0].icon, BoxIcon::Warning);
        QCOMPARE(m_boxes.shown[0].owner, &settings);
    }

    void settingsDialogChecksAndStores_data() {
        QTest::addColumn<int>("cardType");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<QString>("storedIp");
        QTest::addColumn<int>("storedPort");
        QTest::addColumn<int>("storedType");
        // Index 3 is the LM3100 entry and is stored as type 31, not as the index, which shows the
        // translation from the combo's position to the card type.
        QTest::newRow("accepted") << 21 << "192.168.1.10"
                                  << "5005" << 3 << ""
                                  << "192.168.1.10" << 5005 << 31;
        // 300 does not fit in one part of an address. The stored columns of a refused row are not
        // compared; such a row checks that the record keeps its type and its empty address.
        QTest::newRow("bad address") << 21 << "192.168.1.300"
                                     << "5005" << 0 << "IP address error"
                                     << "" << 0 << 21;
        // Both fields are wrong, so the expected message fixes the order of the checks.
        QTest::newRow("port first") << 21 << "192.168.1.300"
                                    << "" << 0 << "Please input Port"
                                    << "" << 0 << 21;
        QTest::newRow("16 characters refused, not cut") << 21 << "192.168.100.2555"
                                                        << "5005" << 0 << "IP address error"
                                                        << "" << 0 << 21;
        // The highest valid port, one below the first value that must be refused.
        QTest::newRow("port 65535 kept") << 21 << "10.0.0.9"
                                         << "65535" << 0 << ""
                                         << "10.0.0.9" << 65535 << 21;
        // UDP has no port above 65535: the card would get another.
        QTest::newRow("port 70000 refused")
            << 21 << "10.0.0.9"
            << "70000" << 0 << "the port 70000 is out of range (UDP ports are 1 to 65535)"
            << "" << 0 << 21;
        // The number does not fit in 32 bits. The message has to repeat it as typed, so a value
        // that wrapped round or was clamped would show. The address is wrong as well, which again
        // puts the port check first.
        QTest::newRow("port 99999999999 refused, before the address")
            << 21 << "10.0.0.300"
            << "99999999999" << 0
            << "the port 99999999999 is out of range (UDP ports are 1 to 65535)"
            << "" << 0 << 21;
        // A model of -1 leaves the combo alone. Type 1 has no entry, so the dialog falls back to
        // index 0, and pressing Set turns the card into type 21 without the user having chosen it.
        QTest::newRow("type 1 shows the first model and stores 21") << 1 << "10.0.0.9"
                                                                    << "5005" << -1 << ""
                                                                    << "10.0.0.9" << 5005 << 21;
    }
    void settingsDialogChecksAndStores() {
        QFETCH(int, cardType);
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(int, model);
        QFETCH(QString, message);
        QFETCH(QString, storedIp);
        QFETCH(int, storedPort);
        QFETCH(int, storedType);
        ScreenInfo record;
        record.CardType = cardType;
        CParamAyScreen settings(record, m_boxes, nullptr);
        settings.show();
        QComboBox* models = Control<QComboBox>(settings, "combo1157");
        // Holds for every row of the table: type 21 is the first entry, and type 1 falls back to
        // it.
        QCOMPARE(models->currentIndex(), 0);
        if (model >= 0) {
            models->setCurrentIndex(model);
        }
        Control<QLineEdit>(settings, "edit1159")->setText(port);
        Control<QLineEdit>(settings, "edit1023")->setText(ip);
        QTest::mouseClick(Control<QPushButton>(settings, "button1007"), Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(m_boxes.shown.empty());
            // The result is set by accepting the dialog and can be read although the dialog was
            // only shown and not run modally.
            QCOMPARE(settings.result(), int(QDialog::Accepted));
            QVERIFY(!settings.isVisible());
            QCOMPARE(QString::fromStdString(record.Ip()), storedIp);
            QCOMPARE(record.NetPort, storedPort);
            QCOMPARE(record.CardType, storedType);
            QCOMPARE(record.CommunicationMode, 1);
        } else {
            QCOMPARE(m_boxes.shown.size(), std::size_t{1});
            QCOMPARE(m_boxes.shown[0].text, message);
            QVERIFY(settings.isVisible());
            // A refused entry must leave the record as it was. Type and address are checked
            // because a dialog that stored field by field could have changed one before it refused
            // another.
            QCOMPARE(record.CardType, cardType);
            QCOMPARE(record.Ip(), std::string());
        }
    }

    void enterInAnEmptyPortShowsThePortMessage() {
        ScreenInfo record;
        CParamAyScreen settings(record, m_boxes, nullptr);
        settings.show();
        QLineEdit* port = Control<QLineEdit>(settings, "edit1159");
        port->clear();
        port->setFocus();
        // Return goes from the edit up to the dialog, which presses its default button. The box
        // shows that this is Set and not Cancel.
        QTest::keyClick(port, Qt::Key_Return);
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("Please input Port"));
        QVERIFY(settings.isVisible());
        Control<QLineEdit>(settings, "edit1023")->setText(QStringLiteral("10.0.0.7"));
        // Typed key by key, unlike setText, so the field can drop the letter: 6, a, 0 leaves 60,
        // the port stored in the end. The keypad's Enter is then used to cover the second key that
        // confirms.
        QTest::keyClicks(port, QStringLiteral("6a0"));  // digits only
        QTest::keyClick(port, Qt::Key_Enter);
        QVERIFY(!settings.isVisible());
        QCOMPARE(record.NetPort, 60);
    }

    void emptyListAsksForASelection() {
        auto dialog = Open();
        QCOMPARE(List(*dialog)->rowCount(), 0);
        // Delete and Modify both need a selected row and give the same tip. The list is cleared
        // for each so that the count of one belongs to the button just pressed.
        for (const char* button : {"button111", "button112"}) {
            m_boxes.shown.clear();
            Click(*dialog, button);
            QCOMPARE(m_boxes.shown.size(), std::size_t{1});
            QCOMPARE(m_boxes.shown[0].text,
                     QStringLiteral("Select a control card in the left list"));
            QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Tip"));
            QCOMPARE(m_boxes.shown[0].icon, BoxIcon::None);
            QCOMPARE(m_boxes.shown[0].owner, dialog.get());
        }
        // No settings file was written for this test, so neither opening the dialog nor a refused
        // button may create one.
        QVERIFY(!QFile::exists(SettingsPath()));
    }

    void threeCardsOpenWithRowTwoSelectedAndDeleteRemovesTheThird() {
        WriteCards({21, 1, 31});
        auto dialog = Open();
        QCOMPARE(Column(*dialog, 0), (QStringList{"0", "1", "2"}));
        // Type 1 matches no model and shows as an empty cell, while the card keeps its row, its
        // number and its address.
        QCOMPARE(Column(*dialog, 1), (QStringList{"LM2100", "", "LM3100"}));
        QCOMPARE(Column(*dialog, 2), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
        QCOMPARE(Column(*dialog, 3), (QStringList{"5001", "5002", "5003"}));
        // Across these tests the row selected after filling is the highest even one: row 2 of
        // three or four cards, row 498 of five hundred. A test that needs another row selects it
        // itself.
        QCOMPARE(Selected(*dialog), 2);
        Click(*dialog, "button111");
        QCOMPARE(dialog->Store().Count(), std::size_t{2});
        QCOMPARE(dialog->Store().At(1).Ip(), std::string("10.0.0.2"));
        QVERIFY(ReadSettings().contains("nCount=2"));
        QVERIFY(m_boxes.shown.empty());
    }

    // Delete pressed twice as a person presses it, on the active window: Return with
    // the focus where it starts, on Delete, so the selected card goes; or a click on
    // a row, which makes it the current one too, and two clicks on Delete. The next
    // press finds no row selected and says so in a real box, answered the same way.
    void aSecondDeleteTakesNoOtherCard_data() {
        QTest::addColumn<int>("clickedRow");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("Return, Return") << -1 << QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.4"};
        QTest::newRow("a row clicked, Delete clicked twice")
            << 1 << QStringList{"10.0.0.1", "10.0.0.3", "10.0.0.4"};
    }
    void aSecondDeleteTakesNoOtherCard() {
        QFETCH(int, clickedRow);
        QFETCH(QStringList, left);
        WriteCards({21, 22, 23, 31});
        auto dialog = Open(&MessageBoxes::Screen());
        dialog->activateWindow();
        // The application has a focus widget only while one of its windows is active, so the next
        // check and the key presses depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QCOMPARE(QApplication::focusWidget(), Control<QPushButton>(*dialog, "button111"));
        // Return is sent to whatever has the focus at that moment and not to the Delete button by
        // name. The second press therefore also proves that the focus stayed where a user would
        // have it.
        const auto pressDelete = [&] {
            if (clickedRow < 0) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                Click(*dialog, "button111");
            }
        };
        if (clickedRow >= 0) {
            QTableWidget* list = List(*dialog);
            // A real click in the row's address cell makes the row current as well as selected.
            // Calling selectRow would leave out the mouse handling that sets the focus.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(clickedRow, 2)).center());
            QCOMPARE(Selected(*dialog), clickedRow);
        }
        pressDelete();
        QCOMPARE(dialog->Store().Count(), std::size_t{3});
        // With no row selected after a delete, a further press has nothing to take.
        QCOMPARE(Selected(*dialog), -1);
        AnsweredBox box;
        // Armed before the press, since the box blocks inside pressDelete until something answers
        // it.
        AnswerNextBox(clickedRow < 0 ? BoxAnswer::Return : BoxAnswer::Click, box);
        pressDelete();
        QVERIFY(box.seen);
        QCOMPARE(box.text, QStringLiteral("Select a control card in the left list"));
        QVERIFY(!box.stayedOpen);
        QCOMPARE(dialog->Store().Count(), std::size_t{3});
        QCOMPARE(Column(*dialog, 2), left);
        QVERIFY(ReadSettings().contains("nCount=3"));
    }

    // Tab and Shift+Tab leave the list for the controls beside it, whichever row is
    // current.
    void tabLeavesTheList() {
        WriteCards({21, 22, 23});
        auto dialog = Open();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QTableWidget* list = List(*dialog);
        list->setFocus();
        // A cell in the middle of the table, with neighbours on both sides. A table that used Tab
        // to move between cells would stay in the list here, and the check would see it.
        list->setCurrentCell(1, 1);
        QTest::keyClick(list, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Control<QPushButton>(*dialog, "button110"));
        // The first Tab has moved the focus to Add, so the list needs it back before the other
        // direction is tried.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), Control<QPushButton>(*dialog, "button1"));
    }

    // Rows one text line high; a long list opens at its first row.
    void compactRowsOpenAtTheTop() {
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[INIT]\nnCount=500\n");
        for (int n = 1; n <= 500; ++n) {
            file.write(
                QStringLiteral("[Screen%1]\nCardType=21\nNetPort=5005\nIpAddress=10.0.%2.%3\n")
                    .arg(n)
                    .arg(n / 250)
                    .arg(n % 250 + 1)
                    .toLatin1());
        }
        file.close();
        auto dialog = Open();
        QTableWidget* list = List(*dialog);
        QCOMPARE(list->rowCount(), 500);
        QCOMPARE(list->rowHeight(0), list->fontMetrics().height() + 4);
        // Row 498 is selected although the list shows its first row at the top, so selecting
        // during the fill must not scroll the list down.
        QCOMPARE(Selected(*dialog), 498);
        QCOMPARE(list->verticalScrollBar()->value(), 0);
        QCOMPARE(list->rowAt(0), 0);
    }

    // More cards than the list shows at once, with the widest texts of each column, in
    // both languages: every column shows its title and its cells whole, and all fit
    // beside the vertical scroll bar, with none across; also after a card is modified.
    void everyColumnShowsWholeInTheList_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void everyColumnShowsWholeInTheList() {
        QFETCH(bool, chinese);
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[INIT]\nnCount=40\n");
        for (int n = 1; n <= 40; ++n) {
            file.write(QStringLiteral("[Screen%1]\nCardType=%2\nNetPort=65535\n"
                                      "IpAddress=222.222.%3.222\n")
                           .arg(n)
                           .arg(n % 2 == 0 ? 33 : 22)
                           .arg(100 + n)
                           .toLatin1());
        }
        file.close();
        // Chinese holds only while the list dialog is made. The settings dialog opened further
        // down is made with English set again.
        SetLanguage(chinese ? Language::Chinese : Language::English);
        auto dialog = Open();
        SetLanguage(Language::English);
        QTableWidget* list = List(*dialog);
        const auto check = [&] {
            // The scroll bars are laid out by later events, so their state is polled while the
            // event loop runs.
            QTRY_VERIFY(list->verticalScrollBar()->isVisible());
            int total = 0;
            for (int column = 0; column < list->columnCount(); ++column) {
                // The wider of title and widest cell is what a column needs. The cast is there
                // because sizeHintForColumn is public in QAbstractItemView but protected in
                // QTableView.
                const int needed = std::max(
                    list->horizontalHeader()->sectionSizeHint(column),
                    static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(column));
                QVERIFY2(list->columnWidth(column) >= needed,
                         qPrintable(QStringLiteral("column %1 is %2 wide and needs %3")
                                        .arg(column)
                                        .arg(list->columnWidth(column))
                                        .arg(needed)));
                total += list->columnWidth(column);
            }
            // The viewport's width is already without the vertical scroll bar, so columns that fit
            // in it need no horizontal one.
            QVERIFY2(total <= list->viewport()->width(),
                     qPrintable(QStringLiteral("the columns take %1 of %2")
                                    .arg(total)
                                    .arg(list->viewport()->width())));
            QTRY_VERIFY(!list->horizontalScrollBar()->isVisible());
        };
        check();
        // The first card, modified to the widest address there is.
        WhenSettingsOpen([](CParamAyScreen& settings) {
            Enter(settings, QStringLiteral("222.222.222.222"), QStringLiteral("65535"), -1);
        });
        // Returns only after the modal settings dialog has closed, so the new address can be
        // checked on the next line. The model of -1 above leaves the card's type as it was.
        dialog->OnDoubleClick(0);
        QCOMPARE(List(*dialog)->item(0, 2)->text(), QStringLiteral("222.222.222.222"));
        check();
    }

    // The selected row shows whether the list has the focus or not: in the selection's
    // colours while its card has no status, else in the status colour with a frame
    // round it. Delete then takes the row that shows.
    void theSelectedRowShowsWithAndWithoutTheFocus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("listFocused");
        const std::pair<const char*, RowStatus> statuses[] = {
            {"no pass", RowStatus::None},
            {"succeeded", RowStatus::Succeeded},
            {"failed", RowStatus::Failed},
            {"correcting", RowStatus::Correcting}};
        // Four statuses, with and without the focus, give eight rows. The status travels as an int
        // and is cast back in the test.
        for (const auto& [name, status] : statuses) {
            QTest::addRow("%s, focus elsewhere", name) << static_cast<int>(status) << false;
            QTest::addRow("%s, focus in the list", name) << static_cast<int>(status) << true;
        }
    }
    void theSelectedRowShowsWithAndWithoutTheFocus() {
        QFETCH(int, status);
        QFETCH(bool, listFocused);
        WriteCards({21, 21, 21, 21});
        auto dialog = Open();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        CardStore& store = dialog->Store();
        // Without a pass the lists stay empty and the rows keep their plain colours. Otherwise
        // Begin puts all cards in the correcting state and the loop moves them on; for Correcting
        // it records nothing, so they stay there.
        if (static_cast<RowStatus>(status) != RowStatus::None) {
            std::vector<StatusEntry> entries;
            for (std::size_t i = 0; i < store.Count(); ++i) {
                entries.push_back({store.IdAt(i), store.At(i).Ip()});
            }
            m_status.Begin(entries);
            for (std::size_t i = 0; i < store.Count(); ++i) {
                if (static_cast<RowStatus>(status) == RowStatus::Succeeded) {
                    m_status.RecordSuccess(store.IdAt(i));
                } else if (static_cast<RowStatus>(status) == RowStatus::Failed) {
                    m_status.RecordFailure(store.IdAt(i), LinkFailure::NoReply);
                }
            }
            dialog->OnPassStart();
        }
        QTableWidget* list = List(*dialog);
        if (listFocused) {
            list->setFocus();
        }
        // The focus is compared in both cases, so a list that took the focus on opening would fail
        // the rows meant to run without it.
        QTRY_COMPARE(list->hasFocus(), listFocused);
        QCOMPARE(Selected(*dialog), 2);

        // One image serves both samplers, so all compared colours come from the same moment.
        const QImage image = list->viewport()->grab().toImage();
        // Inside the port cell, clear of its text; and on the row's top edge.
        const auto inside = [&](int row) {
            const QRect cell = list->visualRect(list->model()->index(row, 3));
            return image.pixelColor(cell.right() - 4, cell.center().y());
        };
        const auto edge = [&](int row) {
            const QRect cell = list->visualRect(list->model()->index(row, 3));
            return image.pixelColor(cell.right() - 6, cell.top());
        };
        // The leading colons name the colour type from the rows header; inside this class the
        // plain name means the helper function. An empty result means the status has no colour of
        // its own.
        const std::optional<::RowColour> colour = RowBackground(static_cast<RowStatus>(status));
        if (colour) {
            const QColor background(colour->red, colour->green, colour->blue);
            // Row 1 is the unselected reference with the same status. Inside, both rows have the
            // status colour; on the top edge only row 2 differs, which is the frame. Sampling the
            // middle alone would not tell the selected row from the others.
            QCOMPARE(inside(1), background);
            QCOMPARE(edge(1), background);
            QCOMPARE(inside(2), background);
            QVERIFY2(edge(2) != background, "no frame round the selected row");
        } else {
            QVERIFY2(inside(2) != inside(1), "the selected row looks like the others");
            // The active group's highlight is expected with and without the focus, so the row must
            // not fade to the inactive colour when the user moves to a button.
            QCOMPARE(inside(2), list->palette().color(QPalette::Active, QPalette::Highlight));
        }

        Click(*dialog, "button111");
        QCOMPARE(Column(*dialog, 2), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.4"}));
        QVERIFY(ReadSettings().contains("nCount=3"));
    }

    void addInsertsTheRowByItsNumber_data() {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("selectedAfter");
        // A third card becomes row 2, an even row, and takes the selection. A second card becomes
        // row 1 and leaves it on row 0.
        QTest::newRow("to two: row 2 selected") << 2 << 2;
        QTest::newRow("to one: row 1 unselected") << 1 << 0;
    }
    void addInsertsTheRowByItsNumber() {
        QFETCH(int, cards);
        QFETCH(int, selectedAfter);
        cards == 2 ? WriteCards({21, 22}) : WriteCards({21});
        auto dialog = Open();
        WhenSettingsOpen([](CParamAyScreen& settings) {
            // Index 4 is the LM3200 entry, checked below in the new row's type cell.
            Enter(settings, QStringLiteral("10.0.1.1"), QStringLiteral("5005"), 4);
        });
        Click(*dialog, "button110");
        QCOMPARE(List(*dialog)->rowCount(), cards + 1);
        // The new row shows the number of rows there were before it, so with two cards it is
        // number 2.
        QCOMPARE(List(*dialog)->item(cards, 0)->text(), QString::number(cards));
        QCOMPARE(List(*dialog)->item(cards, 1)->text(), QStringLiteral("LM3200"));
        QCOMPARE(Selected(*dialog), selectedAfter);
        QVERIFY(ReadSettings().contains(QStringLiteral("nCount=%1").arg(cards + 1).toLatin1()));
        QVERIFY(ReadSettings().contains("IpAddress=10.0.1.1"));
    }

    void addRefusesAnAddressInUseAndWritesNothing() {
        WriteCards({21, 22});
        const QByteArray before = ReadSettings();
        auto dialog = Open();
        WhenSettingsOpen([](CParamAyScreen& settings) {
            // The settings dialog accepts this entry, as both fields are well formed. The clash
            // with the second card is found after it has closed, which is why the box comes from
            // Add.
            Enter(settings, QStringLiteral("10.0.0.2"), QStringLiteral("6000"));
        });
        Click(*dialog, "button110");
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("The IP has a control card to use"));
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(m_boxes.shown[0].icon, BoxIcon::Warning);
        QCOMPARE(List(*dialog)->rowCount(), 2);
        QCOMPARE(dialog->Store().Count(), std::size_t{2});
        QCOMPARE(ReadSettings(), before);

        // Addresses compare as addresses: the same address written with leading zeros
        // is the same card.
        for (const QString& same : {QStringLiteral("010.0.0.2"), QStringLiteral("10.0.0.02")}) {
            // Read as octal, 010 would be 8 and the address would seem free. The refusal shows
            // that the parts are compared as decimal numbers.
            m_boxes.shown.clear();
            WhenSettingsOpen([&same](CParamAyScreen& settings) {
                Enter(settings, same, QStringLiteral("6000"));
            });
            Click(*dialog, "button110");
            QCOMPARE(m_boxes.shown.size(), std::size_t{1});
            QCOMPARE(m_boxes.shown[0].text, QStringLiteral("The IP has a control card to use"));
            QCOMPARE(ReadSettings(), before);
        }
        m_boxes.shown.clear();
        // An address that begins with the text of one in use is still a different one, so it must
        // be accepted without a box.
        WhenSettingsOpen([](CParamAyScreen& settings) {
            Enter(settings, QStringLiteral("10.0.0.20"), QStringLiteral("6000"));
        });
        Click(*dialog, "button110");
        QVERIFY(m_boxes.shown.empty());
        QCOMPARE(Column(*dialog, 2), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.20"}));
    }

    void deletingKeepsTheOtherRowsNumbers() {
        WriteCards({21, 22, 23});
        auto dialog = Open();
        List(*dialog)->selectRow(1);
        Click(*dialog, "button111");
        QCOMPARE(Column(*dialog, 0), (QStringList{"0", "2"}));
        QCOMPARE(Column(*dialog, 2), (QStringList{"10.0.0.1", "10.0.0.3"}));
        const QByteArray file = ReadSettings();
        QVERIFY(file.contains("nCount=2"));
        // The file is renumbered without a gap although the rows are not: the card of Screen3
        // moves up to Screen2 with all its keys, while its row still shows 2. A row's number is
        // therefore no key to a section of the file.
        QVERIFY2(file.contains("[Screen2]\nCardType=23\nNetPort=5003\nIpAddress=10.0.0.3\n"),
                 file.constData());

        // Delete row 0 of a fresh fill: the rows show 1 and 2, and an added card's row
        // is numbered by the count of rows, 2 again.
        WriteCards({21, 22, 23});
        // The first dialog stays open with its own store; the second one loads the rewritten file
        // into a new store.
        auto second = Open();
        List(*second)->selectRow(0);
        Click(*second, "button111");
        QCOMPARE(Column(*second, 0), (QStringList{"1", "2"}));
        WhenSettingsOpen([](CParamAyScreen& settings) {
            Enter(settings, QStringLiteral("10.0.0.9"), QStringLiteral("5005"));
        });
        Click(*second, "button110");
        // Two rows show 2 at once, so code that looks up a card must go by the row's position or
        // the card's id and not by the shown number.
        QCOMPARE(Column(*second, 0), (QStringList{"1", "2", "2"}));
    }

    // Another program changes Set.ini while the dialog is open: an add keeps its card,
    // a delete of a card it removed is refused with the reason, and either way the
    // rows then show the file's list.
    void changesStartFromTheFileAsItIsNow() {
        WriteCards({21, 22});
        auto dialog = Open();
        // A second store on the same path plays the other program. It loads the two cards now and
        // does not hear of the dialog's later changes.
        CardStore other(SettingsPath().toStdString());
        QVERIFY(!other.LoadCardList());
        ScreenInfo card;
        card.CardType = 31;
        card.CommunicationMode = 1;
        card.NetPort = 5005;
        card.SetIp("10.0.0.3");
        QVERIFY(other.AppendCard(card));
        // The dialog still shows two cards and does not know of 10.0.0.3. Deleting from its own
        // old list and writing that back would lose the new card.
        List(*dialog)->selectRow(0);
        Click(*dialog, "button111");
        QVERIFY(m_boxes.shown.empty());
        QCOMPARE(Column(*dialog, 2), (QStringList{"10.0.0.2", "10.0.0.3"}));

        QVERIFY(!other.RemoveCard(0));  // 10.0.0.1: the dialog removed it
        QVERIFY(other.RemoveCard(0));   // 10.0.0.2, still shown in the dialog
        List(*dialog)->selectRow(0);
        Click(*dialog, "button111");
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QVERIFY2(
            m_boxes.shown[0].text.contains(QStringLiteral("10.0.0.2 (port 5002) is no longer")),
            qPrintable(m_boxes.shown[0].text));
        // The refusal also refills the rows. The card that is gone disappears and the numbering
        // starts again at 0.
        QCOMPARE(Column(*dialog, 2), (QStringList{"10.0.0.3"}));
        QCOMPARE(Column(*dialog, 0), (QStringList{"0"}));
    }

    void modifyEditsInPlaceWithoutADuplicateCheck() {
        WriteCards({1, 22});
        auto dialog = Open();
        QCOMPARE(Column(*dialog, 1), (QStringList{"", "LM2200"}));
        List(*dialog)->selectRow(0);
        WhenSettingsOpen([](CParamAyScreen& settings) {
            QCOMPARE(Control<QComboBox>(settings, "combo1157")->currentIndex(), 0);
            QCOMPARE(Control<QLineEdit>(settings, "edit1023")->text(), QStringLiteral("10.0.0.1"));
            // The address of the second card is given on purpose: Modify accepts what Add refuses.
            // Leaving the model alone still turns type 1 into 21, because the dialog stores the
            // entry it shows.
            Enter(settings, QStringLiteral("10.0.0.2"), QStringLiteral("7000"), -1);
        });
        Click(*dialog, "button112");
        QCOMPARE(Column(*dialog, 0), (QStringList{"0", "1"}));
        QCOMPARE(Column(*dialog, 1), (QStringList{"LM2100", "LM2200"}));
        QCOMPARE(Column(*dialog, 2), (QStringList{"10.0.0.2", "10.0.0.2"}));
        // The section is rewritten in its place with all three keys changed, and the line ends are
        // still those WriteCards put in.
        QVERIFY2(
            ReadSettings().contains("[Screen1]\nCardType=21\nNetPort=7000\nIpAddress=10.0.0.2\n"),
            ReadSettings().constData());
        QVERIFY(m_boxes.shown.empty());
    }

    void cancelAfterARefusedSetChangesNothing() {
        WriteCards({22, 23});
        const QByteArray before = ReadSettings();
        auto dialog = Open();
        WhenSettingsOpen([this](CParamAyScreen& settings) {
            Enter(settings, QStringLiteral("10.0.0.300"), QStringLiteral("6000"), 5);
            // Checked while the settings dialog is still open: the recorded box does not block, so
            // Enter has returned after the refusal and the next click can press Cancel.
            QCOMPARE(m_boxes.shown.size(), std::size_t{1});
            QCOMPARE(m_boxes.shown[0].text, QStringLiteral("IP address error"));
            QTest::mouseClick(Control<QPushButton>(settings, "button1008"), Qt::LeftButton);
        });
        dialog->OnDoubleClick(1);
        // Model, address and port had all been changed in the dialog, so the card in the store
        // shows whether the refused Set or the Cancel let one of them through.
        const ScreenInfo& record = dialog->Store().At(1);
        QCOMPARE(record.CardType, 23);
        QCOMPARE(record.Ip(), std::string("10.0.0.2"));
        QCOMPARE(record.NetPort, 5002);
        QCOMPARE(Column(*dialog, 2), (QStringList{"10.0.0.1", "10.0.0.2"}));
        QCOMPARE(ReadSettings(), before);
    }

    void doubleClickOnARowEditsItAndBelowTheRowsNothing() {
        WriteCards({21});
        auto dialog = Open();
        QTableWidget* list = List(*dialog);
        bool opened = false;
        WhenSettingsOpen([&opened](CParamAyScreen& settings) {
            opened = true;
            // Closes the dialog, without which the double click that opened it would not return.
            settings.reject();
        });
        // Five pixels above the lower edge of the viewport, far below the single row, where no
        // cell lies.
        const QPoint below(20, list->viewport()->height() - 5);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
        // Time for about ten ticks of the helper's timer, so a dialog opened by mistake would be
        // noticed. The helper goes on watching and serves the double click on the row as well.
        QTest::qWait(100);
        QVERIFY(!opened);
        const QRect row = list->visualRect(list->model()->index(0, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTRY_VERIFY(opened);
    }

    void rowsTakeTheColourOfTheirAddressAsResultsArrive() {
        WriteCards({21, 21, 21, 21});
        auto dialog = Open();
        CardStore& store = dialog->Store();
        // Changes only the card in memory; the file keeps 10.0.0.4. The rows are then filled again
        // so that row 3 shows the shared address.
        store.At(3).SetIp("10.0.0.1");  // two cards of one address
        dialog->OnInitDialog();
        List(*dialog)->clearFocus();
        const QColor plain = RowColour(*dialog, 0);
        const QColor yellow(255, 255, 0), green(0, 255, 0), red(255, 0, 0);
        // If the plain background were one of the three status colours, a row that was not
        // coloured at all could pass the checks below.
        QVERIFY(plain != yellow && plain != green && plain != red);

        PaintWatch watch(List(*dialog)->viewport());
        std::vector<StatusEntry> entries;
        for (std::size_t i = 0; i < store.Count(); ++i) {
            entries.push_back({store.IdAt(i), store.At(i).Ip()});
        }
        m_status.Begin(entries);
        dialog->OnPassStart();
        // Waits for the repaint that the pass start causes. It has to come before the first
        // RowColour, whose grab would add paint events of its own.
        QTRY_VERIFY(watch.painted.contains(List(*dialog)->viewport()->rect()));
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(RowColour(*dialog, row), yellow);
        }

        // Card 3 (at 10.0.0.1) fails, then card 1 succeeds: both rows of the address
        // turn red, then green, each at once.
        auto result = [&](std::size_t card, bool succeeded) {
            // The lists take the result before the dialog is told, so the repaint it causes finds
            // the new state in them.
            if (succeeded) {
                m_status.RecordSuccess(store.IdAt(card));
            } else {
                m_status.RecordFailure(store.IdAt(card), LinkFailure::Refused);
            }
            // Emptied after the earlier grabs and right before the notice, so that what is found
            // in it afterwards was painted because of this result.
            watch.painted = {};
            dialog->OnCardResult(store.IdAt(card),
                                 succeeded ? LinkFailure::None : LinkFailure::Refused);
        };
        const QRect row0 = List(*dialog)->visualRect(List(*dialog)->model()->index(0, 1));
        result(3, false);
        // Card 3 got the result, yet row 0 is the one watched: the dialog has to repaint every row
        // with the same address, not just the row of the card it was told about.
        QTRY_VERIFY(watch.painted.intersects(row0));
        QCOMPARE(RowColour(*dialog, 0), red);
        QCOMPARE(RowColour(*dialog, 3), red);
        QCOMPARE(RowColour(*dialog, 1), yellow);
        result(0, true);
        QTRY_VERIFY(watch.painted.intersects(row0));
        // Card 3 is still among the failed cards, yet the later success at the same address
        // colours its row green too.
        QCOMPARE(RowColour(*dialog, 0), green);
        QCOMPARE(RowColour(*dialog, 3), green);
        result(1, false);
        QCOMPARE(RowColour(*dialog, 1), red);
        QCOMPARE(RowColour(*dialog, 2), yellow);

        // The newest pass stands at the right and dots stand for passes without a result. Row 0
        // shows no failure although card 3 at the same address failed, so the history belongs to
        // the card while the colour belongs to the address.
        QCOMPARE(dialog->RowToolTip(0),
                 QStringLiteral("Last success: 2024-05-17 13:45:09\nLast failure: never\n"
                                "Last eight passes: .......+"));
        QCOMPARE(dialog->RowToolTip(2), QStringLiteral("Last success: never\nLast failure: never\n"
                                                       "Last eight passes: ........"));
        // A failed card's tooltip says why it failed.
        QCOMPARE(dialog->RowToolTip(1),
                 QStringLiteral("Last success: never\n"
                                "Last failure: 2024-05-17 13:45:09 (the card refused the request)\n"
                                "Last eight passes: .......-"));
    }

    void importAndExportFromTheContextMenu() {
        WriteCards({21});
        auto dialog = Open();
        QMenu* menu = Control<QMenu>(*dialog, "cardListMenu");
        QStringList actions;
        for (QAction* action : menu->actions()) {
            actions << action->objectName() + "=" + action->text();
        }
        QCOMPARE(actions, (QStringList{"importCards=Import…", "exportCards=Export…"}));

        const QString bad = m_dir->filePath(QStringLiteral("bad.csv"));
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        badFile.write("ip,model,port\n10.0.0.5,LM2100,5005\n10.0.0.300,LM2100,5005\n");
        badFile.close();
        const QByteArray before = ReadSettings();
        // Called with a path, which leaves out the file dialog. The first data line is valid, but
        // one bad line refuses the whole import, so neither the file nor the rows may change.
        dialog->OnImport(bad);
        QCOMPARE(ReadSettings(), before);
        QCOMPARE(List(*dialog)->rowCount(), 1);
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Error"));
        QVERIFY2(m_boxes.shown[0].text.contains(
                     QStringLiteral("line 3: IP address error: \"10.0.0.300\"")),
                 qPrintable(m_boxes.shown[0].text));

        const QString good = m_dir->filePath(QStringLiteral("good.json"));
        QFile goodFile(good);
        QVERIFY(goodFile.open(QIODevice::WriteOnly));
        // The first entry has no port and the second only an address already in use. An address
        // clash skips that card alone, unlike a malformed one, which stops the whole import.
        goodFile.write("[{\"ip\": \"10.0.0.5\", \"model\": \"LM3300\"},\n {\"ip\": \"10.0.0.1\"}]");
        goodFile.close();
        m_boxes.shown.clear();
        dialog->OnImport(good);
        QCOMPARE(Column(*dialog, 2), (QStringList{"10.0.0.1", "10.0.0.5"}));
        QCOMPARE(Column(*dialog, 1), (QStringList{"LM2100", "LM3300"}));
        QCOMPARE(dialog->Store().Count(), std::size_t{2});
        QVERIFY(ReadSettings().contains("nCount=2"));
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QVERIFY2(m_boxes.shown[0].text.contains(QStringLiteral(
                     "1 cards imported, 1 skipped\nline 2: 10.0.0.1: The IP has a control card "
                     "to use")),
                 qPrintable(m_boxes.shown[0].text));

        const QString exported = m_dir->filePath(QStringLiteral("out.csv"));
        dialog->OnExport(exported);
        QFile out(exported);
        QVERIFY(out.open(QIODevice::ReadOnly));
        // The missing port of the imported card has become 5005, while the first card keeps the
        // 5001 from WriteCards. The cards follow the order of the list under a heading that
        // matches the import format.
        QCOMPARE(out.readAll(), QByteArray("ip,model,port\n10.0.0.1,LM2100,5001\n"
                                           "10.0.0.5,LM3300,5005\n"));
    }

    // In Chinese the menu and the refusals of an import are Chinese throughout.
    void importInChinese() {
        SetLanguage(Language::Chinese);
        WriteCards({21});
        auto dialog = Open();
        QStringList actions;
        for (QAction* action : Control<QMenu>(*dialog, "cardListMenu")->actions()) {
            actions << action->text();
        }
        QCOMPARE(actions, (QStringList{"导入…", "导出…"}));

        const QString bad = m_dir->filePath(QStringLiteral("bad.csv"));
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        badFile.write("ip,model,port\n10.0.0.5,LM9999,5005\n10.0.0.300,LM2100,5005\n");
        badFile.close();
        dialog->OnImport(bad);
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].text,
                 QStringLiteral("未导入任何控制卡：%1\n"
                                "第 2 行：未知的型号“LM9999”（应为 LM2100 .. LM3300 或 21 .. 33）\n"
                                "第 3 行：IP地址错误: \"10.0.0.300\"")
                     .arg(bad));
    }
};

// Supplies main with the application object that widgets need and runs the private slots. The moc
// output is included after it because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(CardListDialogsTest)
#include "CardListDialogsTest.moc"
