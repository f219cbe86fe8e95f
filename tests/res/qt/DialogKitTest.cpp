// The dialog kit on the offscreen platform: dialog units, the template builder and
// the message boxes the program shows.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "res/StringTable.h"
#include "res/qt/DialogFont.h"
#include "res/qt/DialogTemplate.h"
#include "res/qt/DialogUnits.h"
#include "res/qt/MessageBoxes.h"
#include "res/qt/ProgramIcon.h"
#include "res/qt/ResText.h"

namespace {

// The control numbers of the sample dialog. The builder makes object names out of them, such as
// "edit1002", so changing a number here also changes the names the tests expect.
constexpr int kList = 1108;
constexpr int kOkButton = 1;
constexpr int kCloseButton = 2;
constexpr int kPortEdit = 1005;
constexpr int kAddressEdit = 1002;
constexpr int kModelBox = 1157;
constexpr int kAddressLabel = 1174;
constexpr int kCheck = 1006;

// One control of every kind, in a tab order that differs from their places on the
// dialog; the frame comes after the controls it frames.
const DialogTemplate& Sample() {
    // Built once and shared, as the tests only read it; each test brings its own dialog to build
    // into. Rectangles are in dialog units, not pixels. The order of the controls matters, as it
    // is the expected tab order. The controls without an id carry a name instead, by which the
    // tests find them, and only the address label has a rectangle of its own for Chinese, 41 units
    // wide instead of 38.
    static const DialogTemplate sample{
        .englishCaption = "Sample",
        .chineseCaption = "样本",
        .width = 275,
        .height = 200,
        .controls = {
            {.id = kOkButton,
             .kind = ControlKind::PushButton,
             .english = "Set",
             .chinese = "加载硬件参数",
             .rect = {44, 114, 57, 14},
             .style = kDefaultButton},
            {.id = kCloseButton,
             .kind = ControlKind::PushButton,
             .english = "Close",
             .chinese = "关闭窗口",
             .rect = {172, 114, 62, 14}},
            {.kind = ControlKind::Label,
             .english = "IP Address:",
             .chinese = "ＩＰ地址：",
             .rect = {23, 31, 38, 8},
             .chineseRect = DialogRect{23, 31, 41, 8},
             .buddy = kAddressEdit,
             .name = "labelAddress"},
            {.id = kAddressEdit, .kind = ControlKind::Edit, .rect = {67, 28, 89, 14}},
            {.id = kPortEdit,
             .kind = ControlKind::Edit,
             .rect = {212, 28, 40, 14},
             .style = kDisabled | kDigitsOnly},
            {.id = kModelBox, .kind = ControlKind::ComboBox, .rect = {54, 60, 86, 125}},
            {.id = kAddressLabel,
             .kind = ControlKind::Label,
             .english = "Model:",
             .chinese = "型号:",
             .rect = {13, 62, 36, 8},
             .style = kRightAligned,
             .buddy = kModelBox},
            {.id = kCheck,
             .kind = ControlKind::CheckBox,
             .english = "Auto start",
             .chinese = "开机自动启动",
             .rect = {160, 62, 60, 10}},
            {.kind = ControlKind::GroupBox,
             .english = "Network Parameters",
             .chinese = "网络参数",
             .rect = {7, 7, 260, 98},
             .name = "groupNetwork"},
            {.id = kList, .kind = ControlKind::List, .rect = {7, 135, 260, 60}},
        }};
    return sample;
}

// The widgets that take the focus, in the order Tab walks them.
QStringList TabWalk(QDialog& dialog) {
    // Qt's focus chain is a ring that runs through the dialog and its child widgets, including
    // those that never take the focus. The walk starts behind the dialog, keeps what Tab would
    // stop at, and ends on coming back to the dialog.
    QStringList names;
    QWidget* first = dialog.nextInFocusChain();
    for (QWidget* widget = first; widget != &dialog;) {
        // TabFocus is a single bit that is also part of wider policies such as StrongFocus, so it
        // is tested with a mask and not by equality.
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) != 0) {
            names << widget->objectName();
        }
        widget = widget->nextInFocusChain();
        // Ends the walk as well when it comes round to its first widget without having met the
        // dialog, which would otherwise loop forever.
        if (widget == first) {
            break;
        }
    }
    return names;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data fills the
// rows for the slot of the same name, which then runs once for each row and reads them with
// QFETCH.
class DialogKitTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, even when a failed check has left the
    // function early. Tests may therefore switch the language without putting it back themselves.
    void cleanup() { SetLanguage(Language::English); }

    // Every window carries the one program icon. A new icon for each window would
    // leave the pixmaps Qt scales from it in its pixmap cache at every opening.
    void everyWindowSharesTheOneProgramIcon() {
        QDialog first;
        first.setWindowIcon(ProgramIcon());
        QDialog second;
        second.setWindowIcon(ProgramIcon());
        // Has to come before the comparison of keys: two null icons have equal keys as well and
        // would pass it.
        QVERIFY(!first.windowIcon().isNull());
        QCOMPARE(first.windowIcon().availableSizes().size(), 4);
        // Copies of one QIcon share their data and so their cache key; an icon built anew for the
        // second window would have a key of its own.
        QCOMPARE(second.windowIcon().cacheKey(), first.windowIcon().cacheKey());
    }

    void dialogUnitsRoundToNearest() {
        // The units depend on the font, so the expected values are worked out from the measured
        // base sizes and not written as pixels. One base width is 4 horizontal units and one base
        // height is 8 vertical units.
        const DialogUnits units(DialogFont());
        const int width = units.BaseWidth();
        const int height = units.BaseHeight();
        QVERIFY(width > 0 && height > 0);
        QCOMPARE(units.X(4), width);
        QCOMPARE(units.Y(8), height);
        // The rounding is done once, on the product. Rounding a single unit first and multiplying
        // after that would miss this value for a width that 4 does not divide.
        QCOMPARE(units.X(400), 100 * width);
        // Half a pixel and more rounds up, less rounds down.
        QCOMPARE(units.X(1), (width + 2) / 4);
        QCOMPARE(units.Y(3), (3 * height + 4) / 8);
        QCOMPARE(units.Rect(1, 3, 4, 8), QRect(units.X(1), units.Y(3), width, height));
    }

    void dialogFontIsEightPointWithACjkFaceForChinese() {
        SetLanguage(Language::Chinese);
        // DialogFont goes by the language at the moment of the call, so this font is kept in a
        // variable before the language changes.
        const QFont chinese = DialogFont();
        SetLanguage(Language::English);
        QCOMPARE(chinese.pointSize(), 8);
        QCOMPARE(DialogFont().pointSize(), 8);
        // value(0) gives an empty string when the font names no family, so the check fails in the
        // normal way instead of reading past an empty list.
        QCOMPARE(chinese.families().value(0), QStringLiteral("Noto Sans CJK SC"));
    }

    void builderPlacesAndNamesControls_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void builderPlacesAndNamesControls() {
        QFETCH(bool, chinese);
        // Has to come before BuildDialog, which takes the caption, the texts and the label's
        // rectangle for the language current at that time.
        SetLanguage(chinese ? Language::Chinese : Language::English);
        QDialog dialog;
        const DialogWidgets widgets = BuildDialog(dialog, Sample());
        // Measured with the font the dialog has after building, so that expected and actual pixels
        // rest on the same base sizes.
        const DialogUnits units(dialog.font());

        QCOMPARE(dialog.windowTitle(), chinese ? QStringLiteral("样本") : QStringLiteral("Sample"));
        QCOMPARE(dialog.size(), QSize(units.X(275), units.Y(200)));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

        auto* ok = widgets.Get<QPushButton>(kOkButton);
        QVERIFY(ok != nullptr);
        // An object name is a word for the kind of control followed by its number. Controls
        // without a number keep the name given in the template.
        QCOMPARE(ok->objectName(), QStringLiteral("button1"));
        QCOMPARE(ok->text(), chinese ? QStringLiteral("加载硬件参数") : QStringLiteral("Set"));
        QCOMPARE(ok->geometry(), units.Rect(44, 114, 57, 14));
        QVERIFY(ok->isDefault());
        QVERIFY(!widgets.Get<QPushButton>(kCloseButton)->isDefault());

        // This label has no number that Get could look up, so it is found by its name. It is also
        // the control whose rectangle depends on the language.
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("labelAddress"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->geometry(),
                 chinese ? units.Rect(23, 31, 41, 8) : units.Rect(23, 31, 38, 8));

        QCOMPARE(widgets.Get<QLineEdit>(kAddressEdit)->objectName(), QStringLiteral("edit1002"));
        QCOMPARE(widgets.Get<QComboBox>(kModelBox)->objectName(), QStringLiteral("combo1157"));
        QCOMPARE(widgets.Get<QLabel>(kAddressLabel)->objectName(), QStringLiteral("label1174"));
        QCOMPARE(widgets.Get<QCheckBox>(kCheck)->objectName(), QStringLiteral("check1006"));
        QCOMPARE(widgets.Get<QTableWidget>(kList)->objectName(), QStringLiteral("list1108"));
        QVERIFY(dialog.findChild<QGroupBox*>(QStringLiteral("groupNetwork")) != nullptr);
        // Asked for as the wrong kind, a control is not there.
        QCOMPARE(widgets.Get<QLineEdit>(kOkButton), nullptr);
        // Every control is a QWidget, so here the null can only come from the unknown number, not
        // from a wrong kind.
        QCOMPARE(widgets.Get<QWidget>(4711), nullptr);

        // A drop-down list is as high as its selection field, not as the open list.
        QCOMPARE(widgets.Get<QComboBox>(kModelBox)->geometry(), units.Rect(54, 60, 86, 13));
    }

    void builderFollowsStyleFlags() {
        QDialog dialog;
        const DialogWidgets widgets = BuildDialog(dialog, Sample());
        auto* port = widgets.Get<QLineEdit>(kPortEdit);
        QVERIFY(!port->isEnabled());
        QVERIFY(widgets.Get<QLineEdit>(kAddressEdit)->isEnabled());
        QVERIFY(!widgets.Get<QLineEdit>(kAddressEdit)->isReadOnly());
        // A disabled edit accepts no keys, so the port edit has to be enabled and its dialog shown
        // before typing can test the digits-only style.
        port->setEnabled(true);
        dialog.show();
        port->setFocus();
        // The letters and the minus sign are refused one by one while the digits around them still
        // go in: 5, 0, 0 and 5 remain.
        QTest::keyClicks(port, QStringLiteral("5a0-0x5"));
        QCOMPARE(port->text(), QStringLiteral("5005"));
        QVERIFY(widgets.Get<QLabel>(kAddressLabel)->alignment() & Qt::AlignRight);
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("labelAddress"))->alignment() &
                Qt::AlignLeft);
    }

    void tabOrderIsTemplateOrder() {
        // The result is not needed, because the walk reads the finished dialog itself.
        QDialog dialog;
        BuildDialog(dialog, Sample());
        // The disabled port edit takes no focus; labels and frames none at all.
        QCOMPARE(TabWalk(dialog), (QStringList{"button1", "button2", "edit1002", "combo1157",
                                               "check1006", "list1108"}));
    }

    void framesLeaveClicksToWhatTheyFrame() {
        QDialog dialog;
        const DialogWidgets widgets = BuildDialog(dialog, Sample());
        auto* address = widgets.Get<QLineEdit>(kAddressEdit);
        // childAt gives the topmost child at a point. The group box covers the address edit and
        // follows it in the template, so if it were stacked in that order and took clicks, it
        // would be found here instead.
        QCOMPARE(dialog.childAt(address->geometry().center()), address);
    }

    void labelsAreBuddiesAndNameWhatTheyLabel_data() {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("addressName");
        QTest::addColumn<QString>("modelName");
        // The expected names are the label texts without their closing colon. In the Chinese row
        // one label ends in a full-width colon and the other in a plain one, so both forms have to
        // be removed.
        QTest::newRow("English") << false << "IP Address"
                                 << "Model";
        QTest::newRow("Chinese") << true << "ＩＰ地址"
                                 << "型号";
    }
    void labelsAreBuddiesAndNameWhatTheyLabel() {
        QFETCH(bool, chinese);
        QFETCH(QString, addressName);
        QFETCH(QString, modelName);
        SetLanguage(chinese ? Language::Chinese : Language::English);
        QDialog dialog;
        const DialogWidgets widgets = BuildDialog(dialog, Sample());
        auto* address = widgets.Get<QLineEdit>(kAddressEdit);
        auto* model = widgets.Get<QComboBox>(kModelBox);
        // The address label stands before its edit in the template, and the model label after its
        // combo box. The builder thus has to resolve a buddy that comes later as well as one that
        // already exists.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelAddress"))->buddy(), address);
        QCOMPARE(widgets.Get<QLabel>(kAddressLabel)->buddy(), model);
        QCOMPARE(address->accessibleName(), addressName);
        QCOMPARE(model->accessibleName(), modelName);
    }

    void listIsAReportView() {
        QDialog dialog;
        const DialogWidgets widgets = BuildDialog(dialog, Sample());
        QTableWidget& list = *widgets.Get<QTableWidget>(kList);
        // The widths are pixels and are taken as given, unlike the rectangles of the template: 40
        // stays 40 below.
        SetListColumns(list, {{QStringLiteral("Index"), 40}, {QStringLiteral("IP address"), 100}});
        QCOMPARE(list.columnCount(), 2);
        QCOMPARE(list.horizontalHeaderItem(1)->text(), QStringLiteral("IP address"));
        QCOMPARE(list.columnWidth(0), 40);
        QCOMPARE(list.columnWidth(1), 100);
        QVERIFY(list.horizontalHeaderItem(0)->textAlignment() & Qt::AlignLeft);
        QVERIFY(list.showGrid());
        // With sorting off, a row keeps the index at which the program put it.
        QVERIFY(!list.isSortingEnabled());
        QVERIFY(!list.verticalHeader()->isVisible());
        QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void boxesCarryTheirCaption() {
        QWidget owner;
        // The third argument is the number of the caption text, 119 for "Tip", whereas the message
        // is passed as finished text. The result only describes a box; nothing is shown yet.
        const MessageBox plain =
            PlainBox(&owner, BoxIcon::None, 119, QString::fromStdString(LoadResString(121)));
        QCOMPARE(plain.owner, &owner);
        QCOMPARE(plain.icon, BoxIcon::None);
        QCOMPARE(plain.caption, QStringLiteral("Tip"));
        QCOMPARE(plain.text, QStringLiteral("No control card found"));
        // Only the message is given here. The caption, the warning icon and the owner, which is
        // the window active at that moment, are filled in by ApplicationBox.
        const MessageBox application = ApplicationBox(QStringLiteral("IP address error"));
        QCOMPARE(application.caption, QStringLiteral("dialogkit_tests"));
        QCOMPARE(application.icon, BoxIcon::Warning);
        QCOMPARE(application.owner, QApplication::activeWindow());
    }

    void screenBoxesShowWhatTheyAreGiven_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("owned");
        // The icon travels as an int, a type that Qt Test can store in a column without further
        // registration, and is turned back into a BoxIcon in the test.
        QTest::newRow("no icon, owned") << int(BoxIcon::None) << true;
        QTest::newRow("warning, owned") << int(BoxIcon::Warning) << true;
        QTest::newRow("warning, no owner") << int(BoxIcon::Warning) << false;
    }
    void screenBoxesShowWhatTheyAreGiven() {
        QFETCH(int, icon);
        QFETCH(bool, owned);
        QWidget owner;
        owner.show();
        // Starts with an icon that no row expects, so the test fails if the callback below never
        // gets to fill it in.
        QMessageBox::Icon shownIcon = QMessageBox::Critical;
        QString caption;
        QString text;
        QWidget* parent = &owner;
        QList<QAbstractButton*> buttons;
        // Show does not return until the box is closed, so the inspection is queued beforehand and
        // runs in the event loop of the open box. The values are copied out because the checks
        // come after the box has closed.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            shownIcon = box->icon();
            caption = box->windowTitle();
            text = box->text();
            parent = box->parentWidget();
            buttons = box->buttons();
            // Closes the box, which lets Show return and the checks run.
            box->accept();
        });
        MessageBoxes::Screen().Show({owned ? &owner : nullptr, BoxIcon(icon),
                                     QStringLiteral("Error"),
                                     QStringLiteral("Connection control card failed")});
        QCOMPARE(shownIcon,
                 BoxIcon(icon) == BoxIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
        QCOMPARE(caption, QStringLiteral("Error"));
        QCOMPARE(text, QStringLiteral("Connection control card failed"));
        QCOMPARE(parent, owned ? &owner : nullptr);
        // Only the number of buttons is used: the buttons belong to the box, so their pointers
        // must not be followed after it is gone.
        QCOMPARE(buttons.size(), 1);
    }
};

// Supplies main with the application object that widgets need. The include below brings in the
// meta-object code, which is necessary because the Q_OBJECT class is declared in a source file and
// not in a header.
QTEST_MAIN(DialogKitTest)
#include "DialogKitTest.moc"
