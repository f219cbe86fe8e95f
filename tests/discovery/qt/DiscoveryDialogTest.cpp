// The discovery and network parameter dialogs driven through their real widgets on the
// offscreen platform, against lumochron-sim on the virtual LAN of with-vlan
// --same-subnet: cards in 10.77.128.0/17 share the PC's subnet.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "cardlist/CardStore.h"
#include "console/qt/MainDialog.h"
#include "discovery/DiscoveryRow.h"
#include "discovery/qt/DialogGroupFind.h"
#include "discovery/qt/SetHardParamDlg.h"
#include "res/StringTable.h"
#include "res/qt/DialogFont.h"
#include "res/qt/DialogUnits.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/RecordingBoxes.h"
#include "tests/support/SimProcess.h"

namespace {

// Reads the cells through item(), which gives null for a cell that was never filled, so the row
// must hold an item in each column. The result is in column order and compares directly with a
// QStringList of expected texts.
QStringList RowTexts(const QTableWidget& list, int row) {
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column) {
        texts << list.item(row, column)->text();
    }
    return texts;
}

// Counts the corrections instead of sending them.
class CountingSender : public CorrectionSender {
public:
    // Reports success without any traffic, so the caller goes on as after a sent broadcast and the
    // count is the sole trace.
    bool SendBroadcastTime() override {
        ++broadcasts;
        return true;
    }
    void StartIpPass() override { ++passes; }
    bool PassUnderWay() const override { return false; }
    // Atomic because the window's thread increments it while the search callback of
    // correctionFallsDueDuringASearch polls it from the thread the search runs on.
    std::atomic<int> broadcasts{0};
    std::atomic<int> passes{0};
};

}  // namespace

// Qt Test calls init() before and cleanup() after each private slot, and again for each data row,
// so a test starts with no simulator, an empty record of boxes and its own settings directory. The
// helpers above the slots are plain methods and are not run as tests. Several of them use QVERIFY,
// which returns from the helper alone: the failure is recorded, but the calling test runs on.
class DiscoveryDialogTest : public QObject {
    Q_OBJECT

private:
    SimProcess m_sim;
    // One recorder serves the whole run. Tests that count boxes rely on shown being cleared, by
    // init() or by themselves between steps.
    RecordingBoxes m_boxes;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CardStore> m_store;

    // Stops a running simulator first, so a second call within one test replaces the cards instead
    // of adding to them.
    void StartCards(const std::vector<std::string>& cards) {
        m_sim.Stop();
        std::string error;
        QVERIFY2(m_sim.Start(cards, error), error.c_str());
    }

    // Without arguments the dialog searches the virtual LAN and its boxes go to the recorder. A
    // test passes its own search to feed made-up cards without a simulator, or real boxes to have
    // them appear. The dialog is shown without exec(), so the test keeps control, and it refers to
    // m_store, which init() must have made.
    std::unique_ptr<CDialogGroupFind> MakeFind(
        CardSearch search = [] { return SearchCards(); }, MessageBoxes* boxes = nullptr) {
        auto dialog = std::make_unique<CDialogGroupFind>(boxes != nullptr ? *boxes : m_boxes,
                                                         *m_store, std::move(search));
        dialog->show();
        return dialog;
    }

    // Gives null for an unknown name, and most callers use the result unchecked, so a renamed
    // button shows up as a crash rather than a failed comparison.
    static QPushButton* Button(const QWidget& dialog, const char* name) {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }

    // Presses Find and waits for the search to end.
    static void Find(CDialogGroupFind& dialog) {
        // The spy must exist before the click, or the end of a quick search could be missed.
        QSignalSpy finished(&dialog, &CDialogGroupFind::SearchFinished);
        QTest::mouseClick(Button(dialog, "button1107"), Qt::LeftButton);
        // wait() runs the event loop and counts signals that arrive during the wait, so it relies
        // on the search ending after the click has returned. The 15 s are a ceiling; it returns as
        // soon as the signal comes.
        QVERIFY(finished.wait(15000));
    }

    // Runs f once the next modal dialog is open, then lets the caller go on.
    static void WhenModalOpens(std::function<void(QDialog&)> f) {
        // Call this before the step that opens the dialog: a modal dialog blocks its opener, and
        // the timer then fires inside the dialog's own event loop. f is copied into the timer, but
        // what f captures by reference must outlive the modal dialog. If no dialog is open after
        // 50 ms, the check fails and f is not run.
        QTimer::singleShot(50, [f] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(modal != nullptr);
            f(*modal);
        });
    }

    static LumoSetHardParamDlg* SetDialog(std::int32_t typeCode, const char* ip,
                                          MessageBoxes& boxes) {
        auto* dialog = new LumoSetHardParamDlg(boxes, typeCode, ip);
        // Closing deletes the dialog, so callers get a plain pointer that they neither own nor
        // delete.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return dialog;
    }

    // A double-click as a user makes it: a click, then the second press.
    static void DoubleClick(QTableWidget& list, const QPoint& at) {
        // An item view takes its mouse input on the viewport, and visualItemRect() gives positions
        // in the same coordinates, so callers can pass a cell's centre unchanged.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    }

    // The next control the Tab key reaches.
    static QWidget* NextTabStop(QWidget* widget) {
        // Walks the focus chain without moving the focus, passing over disabled widgets and those
        // that take focus by click alone. The chain is a ring: from the last control it comes
        // round to the first, and the loop ends only if the window has at least one enabled tab
        // stop.
        QWidget* next = widget->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled()) {
            next = next->nextInFocusChain();
        }
        return next;
    }

    static void Fill(QDialog& dialog, const char* name, const QString& text) {
        auto* edit = dialog.findChild<QLineEdit*>(QLatin1String(name));
        QVERIFY(edit != nullptr);
        // Replaces the whole text at once, so the value prefilled by the dialog does not remain in
        // front of it.
        edit->setText(text);
    }

private slots:
    void init() {
        // The language is global. A check that fails in a Chinese data row returns before the
        // test's own reset, so it is set back here for the next test.
        SetLanguage(Language::English);
        m_boxes.shown.clear();
        // Replacing the QTemporaryDir deletes the previous directory with its files, so no card
        // list carries over from one test to the next.
        m_dir = std::make_unique<QTemporaryDir>();
        m_store =
            std::make_unique<CardStore>(m_dir->filePath(QStringLiteral("Set.ini")).toStdString());
    }
    // Runs after a failed test too, so a simulator started by it does not answer the searches of
    // the next one.
    void cleanup() { m_sim.Stop(); }

    void layoutOfBothDialogs_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void layoutOfBothDialogs() {
        QFETCH(bool, chinese);
        SetLanguage(chinese ? Language::Chinese : Language::English);
        auto find = MakeFind();
        QCOMPARE(find->windowTitle(),
                 chinese ? QStringLiteral("局域网查找控制卡") : QStringLiteral("LAN Find Card"));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog, which is what
        // lets the checks below rely on exact widths.
        QCOMPARE(find->minimumSize(), find->maximumSize());
        QVERIFY(!find->windowIcon().isNull());
        QTableWidget& list = find->List();
        QCOMPARE(list.objectName(), QStringLiteral("list1108"));
        QCOMPARE(list.columnCount(), 7);
        // Pixel widths in column order, 610 in total. everyColumnShowsWholeInTheList checks that
        // the texts fit into them, so a change here has to pass there too.
        const int widths[] = {40, 100, 120, 55, 150, 80, 65};
        const DiscoveryRow titles = DiscoveryColumnTitles();
        for (int column = 0; column < 7; ++column) {
            QCOMPARE(list.columnWidth(column), widths[column]);
            QCOMPARE(list.horizontalHeaderItem(column)->text(),
                     QString::fromStdString(titles[column]));
        }
        QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(list.showGrid());
        QVERIFY(!list.isSortingEnabled());
        QVERIFY(Button(*find, "button1107")->isDefault());
        QCOMPARE(Button(*find, "button1107")->text(),
                 chinese ? QStringLiteral("检查控制卡") : QStringLiteral("Find"));
        QCOMPARE(Button(*find, "button2")->text(),
                 chinese ? QStringLiteral("关闭") : QStringLiteral("Close"));
        // Tab order: list, Find, Close; the list has the focus.
        QCOMPARE(NextTabStop(&list), static_cast<QWidget*>(Button(*find, "button1107")));
        QCOMPARE(NextTabStop(Button(*find, "button1107")),
                 static_cast<QWidget*>(Button(*find, "button2")));
        QCOMPARE(find->focusWidget(), static_cast<QWidget*>(&list));
        // The advance is the width of the text in the label's own font; more than the label's
        // width would mean a cut text. It runs for both languages because the same label can be
        // longer in one of them.
        for (QLabel* label : find->findChildren<QLabel*>()) {
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
        }

        // Held by a unique_ptr instead of coming from SetDialog(), which would make the dialog
        // delete itself on closing. Set is not pressed here, so the address is just text.
        std::unique_ptr<LumoSetHardParamDlg> set(new LumoSetHardParamDlg(m_boxes, 5, "10.0.0.5"));
        set->show();
        QCOMPARE(set->windowTitle(), chinese ? QStringLiteral("修改硬件参数")
                                             : QStringLiteral("Modify Hardware Parameters"));
        QCOMPARE(set->minimumSize(), set->maximumSize());
        QCOMPARE(set->focusWidget(), static_cast<QWidget*>(Button(*set, "button1")));
        QVERIFY(Button(*set, "button1")->isDefault());
        // Set, Close, IP, gateway, mask; the port box takes no focus.
        const char* order[] = {"button1", "button2", "edit1002", "edit1003", "edit1004"};
        // Five names make four neighbouring pairs, so i stops at 3 and order[i + 1] stays inside
        // the array.
        for (int i = 0; i + 1 < 5; ++i) {
            QWidget* at = set->findChild<QWidget*>(QLatin1String(order[i]));
            QCOMPARE(NextTabStop(at)->objectName(), QLatin1String(order[i + 1]));
        }
        QVERIFY(!set->findChild<QLineEdit*>(QStringLiteral("edit1005"))->isEnabled());
        // Every label shows its whole text, two dialog units clear of the control it names.
        const DialogUnits units(DialogFont());
        for (QLabel* label : set->findChildren<QLabel*>()) {
            const int advance = label->fontMetrics().horizontalAdvance(label->text());
            // Where the text ends depends on the alignment: a right-aligned label ends at its
            // right edge, another one at its left edge plus the text width. With x = 10 and a text
            // 50 wide, a left-aligned label ends at 60 even if the label itself is 80 wide.
            const int textEnd = (label->alignment() & Qt::AlignRight) ? label->geometry().right()
                                                                      : label->x() + advance;
            QVERIFY2(advance <= label->width(), qPrintable(label->text()));
            // The buddy is the control the label names. The distance check below dereferences it,
            // so it has to be there first.
            QVERIFY(label->buddy() != nullptr);
            QVERIFY2(
                label->buddy()->x() - textEnd >= units.X(2),
                qPrintable(label->text() + QStringLiteral(" ends at %1, its control begins at %2")
                                               .arg(textEnd)
                                               .arg(label->buddy()->x())));
        }
        SetLanguage(Language::English);
    }

    void threeCardsInAnswerOrderAndASecondSearchFromEmpty() {
        // The addresses are deliberately out of order, .3, .1, .2, so rows sorted by address would
        // fail the comparison with the answer order. The second card overrides address and baud,
        // which shows in its row as 7 and 9600 against 1 and 57600 for the others.
        StartCards({"--card", "10.77.128.3", "--card", "10.77.128.1,type=0x140,addr=7,baud=0",
                    "--card", "10.77.128.2,type=0x0004"});
        auto dialog = MakeFind();
        Find(*dialog);
        QVERIFY(m_boxes.shown.empty());
        QTableWidget& list = dialog->List();
        QCOMPARE(list.rowCount(), 3);
        // Each card has its own hardware address, 02-4C and the parts of its address.
        QCOMPARE(RowTexts(list, 0), (QStringList{"0", "10.77.128.3", "02-4C-0A-4D-80-03", "5005",
                                                 "LM2100-1 Serial+Network", "1", "57600"}));
        QCOMPARE(RowTexts(list, 1), (QStringList{"1", "10.77.128.1", "02-4C-0A-4D-80-01", "5005",
                                                 "LM3200-1 ", "7", "9600"}));
        QCOMPARE(RowTexts(list, 2), (QStringList{"2", "10.77.128.2", "02-4C-0A-4D-80-02", "5005",
                                                 "LM2100-1 +Network", "1", "57600"}));
        // RowCards() runs parallel to the rows: entry n belongs to row n. The type codes are
        // compared here because the list shows the model's name and not the code.
        std::vector<std::uint16_t> typeCodes;
        for (const FoundCard& card : dialog->RowCards()) {
            typeCodes.push_back(card.typeCode);
        }
        QCOMPARE(typeCodes, (std::vector<std::uint16_t>{5, 0x140, 4}));
        const QList<QTableWidgetItem*> selected = list.selectedItems();
        // front() on an empty list is undefined, so the selection is checked before its row is
        // read.
        QVERIFY(!selected.isEmpty());
        QCOMPARE(selected.front()->row(), 2);
        QVERIFY(Button(*dialog, "button1107")->isEnabled());
        QVERIFY(Button(*dialog, "button2")->isEnabled());

        // The second search empties the list and the codes before it asks.
        m_sim.Stop();
        StartCards({"--card", "10.77.128.9"});
        // Find() is not used here because it returns after the search has ended, and the checks
        // that follow are about the state between the click and the end. They come before
        // finished.wait(), which lets the event loop run and the result arrive.
        QSignalSpy finished(dialog.get(), &CDialogGroupFind::SearchFinished);
        QTest::mouseClick(Button(*dialog, "button1107"), Qt::LeftButton);
        QVERIFY(dialog->Searching());
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(dialog->RowCards().empty());
        QVERIFY(!Button(*dialog, "button1107")->isEnabled());
        QVERIFY(!Button(*dialog, "button2")->isEnabled());
        // overrideCursor() is null when no override is set, so this guards the shape() call below.
        // After the search it has to be null again, otherwise the wait cursor would cover the
        // whole application.
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // No input reaches the dialog meanwhile: Escape does not close it.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QVERIFY(finished.wait(15000));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // With the override gone, the dialog's own cursor counts again, and that is a cross rather
        // than the arrow.
        QCOMPARE(dialog->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(list.rowCount(), 1);
        // Numbering starts again at 0 with each search; it does not go on from the three earlier
        // rows.
        QCOMPARE(list.item(0, 0)->text(), QStringLiteral("0"));
        QCOMPARE(list.item(0, 1)->text(), QStringLiteral("10.77.128.9"));
    }

    // A LAN of more cards than the list shows at once, with the widest texts of each
    // column, in both languages: every column shows its title and its cells whole, and
    // all of them fit beside the vertical scroll bar, with none across.
    void everyColumnShowsWholeInTheList_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void everyColumnShowsWholeInTheList() {
        QFETCH(bool, chinese);
        SetLanguage(chinese ? Language::Chinese : Language::English);
        // The made-up search returns at once and needs no simulator, so the cell texts can be
        // chosen for their width.
        auto dialog = MakeFind([] {
            SearchOutcome outcome;
            outcome.status = SearchStatus::Found;
            const std::uint16_t types[] = {0x0005, 0x0140, 0x0004, 0x0110, 0x0147, 0x0333};
            for (int n = 0; n < 40; ++n) {
                // Even rows end in 222 and odd ones in 100 + n, at most 139, so the value fits a
                // byte. The 20 even rows share one address, and all 40 share one hardware address;
                // the list still has to show 40 rows, so equal cards are not merged.
                const auto part = static_cast<std::uint8_t>(n % 2 == 0 ? 222 : 100 + n);
                outcome.cards.push_back({.ip = {222, 222, 222, part},
                                         .mac = "DD-DD-DD-DD-DD-DD",
                                         .port = 65535,
                                         .typeCode = types[n % 6],
                                         .cardAddress = 65535,
                                         .baud = n % 3 == 0 ? 9600 : 57600});
            }
            return outcome;
        });
        Find(*dialog);
        // Titles and rows have been filled in the tested language by now, so the global language
        // can go back before the checks, which may leave the test early.
        SetLanguage(Language::English);
        QTableWidget& list = dialog->List();
        QCOMPARE(list.rowCount(), 40);
        // The bar appears once the layout has been done, so the check is repeated while events are
        // processed. It must be visible before the widths are summed, because it takes its share
        // of the viewport.
        QTRY_VERIFY(list.verticalScrollBar()->isVisible());
        int total = 0;
        for (int column = 0; column < list.columnCount(); ++column) {
            // The larger of what the title and the cells ask for. The cast is needed because
            // sizeHintForColumn() is public in QAbstractItemView but protected in QTableView; the
            // call is virtual, so the table's own version still runs.
            const int needed =
                std::max(list.horizontalHeader()->sectionSizeHint(column),
                         static_cast<const QAbstractItemView&>(list).sizeHintForColumn(column));
            QVERIFY2(list.columnWidth(column) >= needed,
                     qPrintable(QStringLiteral("column %1 is %2 wide and needs %3")
                                    .arg(column)
                                    .arg(list.columnWidth(column))
                                    .arg(needed)));
            total += list.columnWidth(column);
        }
        // The viewport excludes the vertical scroll bar, so this compares with the space really
        // left for the columns.
        QVERIFY2(total <= list.viewport()->width(),
                 qPrintable(QStringLiteral("the columns take %1 of %2")
                                .arg(total)
                                .arg(list.viewport()->width())));
        QTRY_VERIFY(!list.horizontalScrollBar()->isVisible());
    }

    void noCardGivesTheTipAndEnablesBothButtons() {
        // A silent card is on the LAN but gives no answer, so the search runs its full course and
        // ends without a card.
        StartCards({"--card", "10.77.128.1,mode=silent"});
        auto dialog = MakeFind();
        Find(*dialog);
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        const MessageBox& box = m_boxes.shown.front();
        QCOMPARE(box.text, QStringLiteral("No control card found"));
        QCOMPARE(box.caption, QStringLiteral("Tip"));
        // The box must belong to the find dialog, so that it opens over it and blocks it.
        QCOMPARE(box.owner, static_cast<QWidget*>(dialog.get()));
        QCOMPARE(box.icon, BoxIcon::None);
        QCOMPARE(dialog->List().rowCount(), 0);
        QVERIFY(Button(*dialog, "button1107")->isEnabled());
        QVERIFY(Button(*dialog, "button2")->isEnabled());
    }

    // The boxes a search ends with, real ones, close by every key and click a person
    // uses on them: "No control card found", and the note of a search cut at a limit.
    void theBoxesOfASearchCloseByKeysAndClicks_data() {
        QTest::addColumn<bool>("cardsAnswer");
        QTest::addColumn<BoxAnswer>("answer");
        // Four ways to answer times two outcomes give eight data rows, each with its own simulator
        // and dialog.
        for (const BoxAnswer answer :
             {BoxAnswer::Return, BoxAnswer::Escape, BoxAnswer::Space, BoxAnswer::Click}) {
            QTest::addRow("no card, %s", BoxAnswerName(answer)) << false << answer;
            QTest::addRow("limit, %s", BoxAnswerName(answer)) << true << answer;
        }
    }
    void theBoxesOfASearchCloseByKeysAndClicks() {
        QFETCH(bool, cardsAnswer);
        QFETCH(BoxAnswer, answer);
        // Two cards against a limit of one answer cut the search short after the first, which
        // gives one row and the note. The silent card gives the other box and no row.
        StartCards(cardsAnswer
                       ? std::vector<std::string>{"--card", "10.77.128.1", "--card", "10.77.128.2"}
                       : std::vector<std::string>{"--card", "10.77.128.1,mode=silent"});
        auto dialog =
            MakeFind([] { return SearchCards(FindLimits{.answers = 1}); }, &MessageBoxes::Screen());
        // The answer has to be armed before the search starts: a real box is modal and blocks
        // until it is closed, so nothing after Find() could close it. The result is written into
        // box, which therefore has to live until the search is over.
        AnsweredBox box;
        AnswerNextBox(answer, box);
        Find(*dialog);
        // Checked first, because the text and the state of a box that did not appear would tell
        // nothing.
        QVERIFY(box.seen);
        QCOMPARE(box.text, cardsAnswer ? QString::fromStdString(SearchEndNote(
                                             {.end = FindEnd::AnswerLimit}, FindLimits{}))
                                       : QStringLiteral("No control card found"));
        QVERIFY2(!box.stayedOpen, "the box did not close");
        QCOMPARE(dialog->List().rowCount(), cardsAnswer ? 1 : 0);
        QVERIFY(Button(*dialog, "button1107")->isEnabled());
        // And the dialog takes keys again: Escape closes it.
        QTest::keyClick(&dialog->List(), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
    }

    // Rows one text line high, a long list shown from its first row, and Tab and
    // Shift+Tab that leave the list for the buttons, whichever row is current.
    void manyRowsOpenAtTheTopAndTabLeavesTheList() {
        auto dialog = MakeFind([] {
            SearchOutcome outcome;
            outcome.status = SearchStatus::Found;
            // Default-made cards are enough here, since the test looks at row height, scrolling
            // and focus and not at the texts.
            outcome.cards.resize(500);
            return outcome;
        });
        dialog->activateWindow();
        // QApplication::focusWidget() gives a widget only while a window of the application is
        // active, so the Tab checks below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        Find(*dialog);
        QTableWidget& list = dialog->List();
        QCOMPARE(list.rowCount(), 500);
        QCOMPARE(list.rowHeight(0), list.fontMetrics().height() + 4);
        QCOMPARE(list.selectedItems().front()->row(), 498);
        // The selected row lies far below the visible part, and selecting it must not have
        // scrolled the list down to it.
        QCOMPARE(list.verticalScrollBar()->value(), 0);

        list.setFocus();
        // A table normally uses Tab to step from cell to cell. Starting from a cell in the middle
        // shows that the key leaves the list at once instead of moving to column 2.
        list.setCurrentCell(1, 1);
        QTest::keyClick(&list, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Button(*dialog, "button1107")));
        list.setFocus();
        // The list is the first tab stop, so going backwards wraps round to the last one, Close.
        QTest::keyClick(&list, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Button(*dialog, "button2")));
    }

    // A card that answers badly ends the search; the cards that answered before it are
    // listed, and one line names the sender of the bad answer.
    void aBadAnswerKeepsTheCardsBeforeIt() {
        // The third card gives the unreadable answer and the fourth stands behind it. Two rows
        // prove both that the cards before it are kept and that nothing after it is added. This
        // relies on the answers coming in the order in which the cards are given.
        StartCards({"--card", "10.77.128.1", "--card", "10.77.128.2", "--card",
                    "10.77.128.3,mode=refuse", "--card", "10.77.128.4"});
        auto dialog = MakeFind();
        Find(*dialog);
        QTableWidget& list = dialog->List();
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(list.item(1, 1)->text(), QStringLiteral("10.77.128.2"));
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].text,
                 QStringLiteral("An answer from 10.77.128.3 could not be read; the search stopped "
                                "there and the cards found until then are listed."));
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Tip"));
    }

    void doubleClickOpensTheNetworkDialogOnlyOnARow() {
        StartCards({"--card", "10.77.128.5"});
        auto dialog = MakeFind();
        Find(*dialog);
        QTableWidget& list = dialog->List();
        QCOMPARE(list.rowCount(), 1);
        // Below the rows: nothing opens.
        const QPoint below(20, list.viewport()->height() - 5);
        DoubleClick(list, below);
        QVERIFY(QApplication::activeModalWidget() == nullptr ||
                qobject_cast<LumoSetHardParamDlg*>(QApplication::activeModalWidget()) == nullptr);

        QString ipShown;
        // Set up before the double-click, which does not return until the modal dialog is closed.
        // The reject() in the handler is what ends it; without it the test would hang.
        WhenModalOpens([&](QDialog& modal) {
            ipShown = modal.findChild<QLineEdit*>(QStringLiteral("edit1002"))->text();
            modal.reject();
        });
        const QRect cell = list.visualItemRect(list.item(0, 1));
        DoubleClick(list, cell.center());
        QCOMPARE(ipShown, QStringLiteral("10.77.128.5"));
    }

    void networkDialogFieldsAndChecks() {
        auto* dialog = SetDialog(5, "10.0.0.5", m_boxes);
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("edit1002"))->text(),
                 QStringLiteral("10.0.0.5"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("edit1004"))->text(),
                 QStringLiteral("255.255.255.0"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("edit1003"))->text(),
                 QStringLiteral("10.0.0.1"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("edit1005"))->text(),
                 QStringLiteral("5005"));
        dialog->close();
        auto* dotless = SetDialog(5, "card", m_boxes);
        QCOMPARE(dotless->findChild<QLineEdit*>(QStringLiteral("edit1003"))->text(),
                 QStringLiteral(".1"));
        dotless->close();

        // Nothing answers at 10.77.128.77: a text that passes every check reaches the
        // handshake and gets 120.
        struct Case {
            const char* ip;
            const char* mask;
            const char* gateway;
            QString text;
        };
        const Case cases[] = {
            {"", "255.255.255.256", "10.77.128.1", "IP address error"},
            {"10.77.128.9", "255.255.255.256", "10.77.128.1", "Subnet mask error"},
            {"10.77.128.9", "255.255.255.0", ".1", "Default gateway error"},
            {"10.77.128.9", "255.255.0.255", "10.77.128.1", "Connection control card failed"},
        };
        for (const Case& c : cases) {
            m_boxes.shown.clear();
            auto* set = SetDialog(5, "10.77.128.77", m_boxes);
            Fill(*set, "edit1002", c.ip);
            Fill(*set, "edit1004", c.mask);
            Fill(*set, "edit1003", c.gateway);
            QTest::mouseClick(Button(*set, "button1"), Qt::LeftButton);
            // The three text errors come without network traffic, but the last case waits for the
            // attempts to reach the card, so the box count is polled with a generous limit.
            QTRY_COMPARE_WITH_TIMEOUT(m_boxes.shown.size(), std::size_t{1}, 10000);
            QCOMPARE(m_boxes.shown.front().text, c.text);
            // After an error the dialog stays open with the entered texts, so the user can correct
            // them.
            QVERIFY2(set->isVisible(), qPrintable(c.text));
            set->close();
        }
        // The connection message is the dialog's own box with caption "Error", the
        // checks' are application boxes.
        QCOMPARE(m_boxes.shown.front().caption, QStringLiteral("Error"));
        QCOMPARE(m_boxes.shown.front().icon, BoxIcon::None);
    }

    // Set reaches the card off the window's thread: the press returns at once, both
    // buttons are disabled, the wait cursor shows and the dialog takes no input, while
    // the window's timers go on; then the box of the outcome, and the dialog as before.
    void setKeepsTheWindowServedWhileTheCardIsReached() {
        // Nothing answers at 10.77.128.77: the handshake's attempts take 1.5 s.
        auto* set = SetDialog(5, "10.77.128.77", m_boxes);
        // Declared before the timer so that it outlives it: the lambda holds a reference, and the
        // timer, destroyed first, takes the connection with it.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(100);
        QTest::mouseClick(Button(*set, "button1"), Qt::LeftButton);
        // If the card were reached inside the click handler, the box would already be recorded at
        // this point.
        QVERIFY(m_boxes.shown.empty());
        QVERIFY(!Button(*set, "button1")->isEnabled());
        QVERIFY(!Button(*set, "button2")->isEnabled());
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QTest::keyClick(set, Qt::Key_Escape);
        QVERIFY(set->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes.shown.size(), std::size_t{1}, 10000);
        // A 100 ms timer can fire about 15 times in 1.5 s. Five leaves room for a slow machine,
        // while a blocked window would give hardly any.
        QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("%1 ticks").arg(ticks)));
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("Connection control card failed"));
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Error"));
        // The box belongs to the dialog itself, not to the window below it or to none.
        QCOMPARE(m_boxes.shown[0].owner, static_cast<QWidget*>(set));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(Button(*set, "button1")->isEnabled());
        QVERIFY(Button(*set, "button2")->isEnabled());
        QVERIFY(set->isVisible());
        // The same key that had no effect during the attempt closes the dialog now, so input is
        // let through again.
        QTest::keyClick(set, Qt::Key_Escape);
        QVERIFY(!set->isVisible());
    }

    void setMovesTheCardAndTheRowKeepsTheOldAddress() {
        StartCards({"--card", "10.77.128.5", "--card", "10.77.128.6,type=0x0140"});
        auto dialog = MakeFind();
        Find(*dialog);
        QTableWidget& list = dialog->List();
        QCOMPARE(list.rowCount(), 2);

        // Another family than the row's: 491, nothing set.
        m_boxes.shown.clear();
        // The dialog is told type code 5 while the card at this address is a 0x0140, so the
        // mismatch can be found only by asking the card.
        auto* other = SetDialog(5, "10.77.128.6", m_boxes);
        QTest::mouseClick(Button(*other, "button1"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes.shown.size(), std::size_t{1}, 10000);
        QCOMPARE(m_boxes.shown.front().text, QStringLiteral("Set hardware parameters Error"));
        QCOMPARE(m_boxes.shown.front().icon, BoxIcon::Warning);
        QVERIFY(other->isVisible());
        other->close();

        // From the row, with leading zeros: the card moves, 490, the dialog closes.
        m_boxes.shown.clear();
        // Neither Rejected (0) nor Accepted (1), so a handler that did not run cannot pass for a
        // result.
        int result = -1;
        WhenModalOpens([&](QDialog& modal) {
            // Leading zeros must not turn the part into an octal number: 010 has to mean 10, which
            // is 0a in the request checked below, and not 8.
            Fill(modal, "edit1002", QStringLiteral("10.77.128.010"));
            Fill(modal, "edit1003", QStringLiteral("10.77.128.001"));
            QTest::mouseClick(Button(modal, "button1"), Qt::LeftButton);
            // Waits inside the handler, because the request is answered while the dialog is still
            // open. The result is read after the dialog has closed itself, which it does only on
            // success.
            QTRY_VERIFY_WITH_TIMEOUT(!modal.isVisible(), 10000);
            result = modal.result();
        });
        DoubleClick(list, list.visualItemRect(list.item(0, 1)).center());
        QCOMPARE(result, static_cast<int>(QDialog::Accepted));
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown.front().text, QStringLiteral("Set hardware parameters OK"));
        // The row is a record of the search and is not rewritten by the change; it takes another
        // search to show the new address.
        QCOMPARE(list.item(0, 1)->text(), QStringLiteral("10.77.128.5"));

        // The request carried 10.77.128.10, 5005, the mask, 10.77.128.1, card 1, 57600.
        std::vector<SimRequest> sets;
        for (const SimRequest& request : m_sim.WaitForRequests(4, std::chrono::seconds(2))) {
            // The simulator records the other requests of the exchange as well, so the ones that
            // set parameters are picked out by their command. Exactly one must remain, which also
            // proves that the refused attempt on the other card sent none.
            if (request.command == 3) {
                sets.push_back(request);
            }
        }
        QCOMPARE(sets.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(sets[0].payload),
                 QStringLiteral("030a4d800a8d13ffffff000a4d8001010001"));
        // And the card answers at its new address.
        Find(*dialog);
        QCOMPARE(list.item(0, 1)->text(), QStringLiteral("10.77.128.10"));
    }

    void addToCardList() {
        StartCards({"--card", "10.77.128.5,type=0x0140", "--card", "10.77.128.6"});
        auto dialog = MakeFind();
        Find(*dialog);
        QTableWidget& list = dialog->List();
        // Selected explicitly, because a finished search leaves a selection of its own and the
        // action works on the selected row.
        list.selectRow(0);
        QAction* add =
            dialog->ContextMenu().findChild<QAction*>(QStringLiteral("actionAddToCardList"));
        QVERIFY(add != nullptr);
        QCOMPARE(add->text(), QStringLiteral("Add to card list"));
        // Triggering the action runs what the menu entry does without opening the menu, which
        // would block the test until closed.
        add->trigger();
        QCOMPARE(m_store->Count(), std::size_t{1});
        QCOMPARE(m_store->At(0).Ip(), std::string("10.77.128.5"));
        // The store does not keep the code the card answered with: 0x0140 is held as card type 32.
        QCOMPARE(m_store->At(0).CardType, 32);
        QCOMPARE(m_store->At(0).NetPort, 5005);
        QCOMPARE(m_store->At(0).CommunicationMode, 1);
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("Cards added to the card list: 1"));
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Tip"));
        // Adding the same card again must leave the store as it is and name the address that was
        // already there. The first box is still recorded, so the new one is at index 1.
        add->trigger();
        QCOMPARE(m_store->Count(), std::size_t{1});
        QCOMPARE(m_boxes.shown.size(), std::size_t{2});
        QCOMPARE(m_boxes.shown[1].text, QStringLiteral("Cards added to the card list: 0\n"
                                                       "Already in the card list: 10.77.128.5"));
        // The file holds it: a store loaded anew lists it.
        CardStore reloaded(m_store->Path());
        QVERIFY(!reloaded.LoadCardList());
        QCOMPARE(reloaded.Count(), std::size_t{1});

        // A settings file that cannot be written: the path and the system's reason.
        m_boxes.shown.clear();
        // An ordinary file is put where the path needs a directory. Opening plain/Set.ini then
        // fails with the system's "Not a directory", which does not depend on access rights and so
        // holds for root too.
        QFile plain(m_dir->filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        CardStore unwritable(m_dir->filePath(QStringLiteral("plain/Set.ini")).toStdString());
        // Built directly, because MakeFind() would hand it the writable store of the fixture.
        CDialogGroupFind failing(m_boxes, unwritable, [] { return SearchCards(); });
        failing.show();
        Find(failing);
        failing.List().selectRow(1);
        failing.OnAddToCardList();
        QCOMPARE(m_boxes.shown.size(), std::size_t{1});
        // The count is 0 although a row was selected: a card that could not be written is not
        // reported as added.
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("Cards added to the card list: 0\n"
                                                       "Cannot write %1: Not a directory")
                                            .arg(QString::fromStdString(unwritable.Path())));
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(m_boxes.shown[0].icon, BoxIcon::Warning);
    }

    // While a search runs, the main window's timers go on: a correction that falls due
    // then goes out on time, not after the search.
    void correctionFallsDueDuringASearch() {
        const QString settings = m_dir->filePath(QStringLiteral("Main.ini"));
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written by hand so that the main dialog starts with known settings: correction not yet
        // running and a short interval.
        file.write("[INIT]\nbStart=0\nnSel=0\nTimer=10\nCorrectMode=0\n");
        file.close();
        // The store, the register and the variables the callbacks refer to are declared before the
        // main dialog, so they are destroyed after it.
        CardStore store(settings.toStdString());
        ReachRegister reach;
        MainDialogSetup setup;
        setup.boxes = &m_boxes;
        setup.clock = &Clock::System();
        setup.sync = &ClockSync::System();
        // Points at the sender while the main dialog owns it. It is null until makeSender has been
        // called, so the search callback, which reads it unchecked, must not run before that.
        CountingSender* sender = nullptr;
        setup.makeSender = [&](IpPass&) {
            auto made = std::make_unique<CountingSender>();
            sender = made.get();
            return made;
        };
        setup.executablePath = m_dir->filePath(QStringLiteral("lumochron")).toStdString();
        setup.relaunch = [] {};
        std::atomic<bool> searching{false};
        // Starts at -1 to tell a search that did not run at all from one during which no
        // correction went out, which gives 0.
        std::atomic<int> broadcastsWhileSearching{-1};
        setup.search = [&] {
            searching = true;
            // A search as long as the interval: the correction falls due inside it.
            for (int i = 0; i < 120 && sender->broadcasts == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // Taken before the callback returns, so a correction sent only after the search cannot
            // be counted.
            broadcastsWhileSearching = sender->broadcasts.load();
            searching = false;
            return SearchOutcome{};
        };
        CMainDialog main(std::move(setup), store, reach);
        main.show();
        // The button starts the automatic correction, which the next line confirms; without it no
        // correction would fall due during the search.
        QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("button1012")),
                          Qt::LeftButton);
        QVERIFY(main.Scheduler().bRunning);
        WhenModalOpens([&](QDialog& find) {
            auto* dialog = qobject_cast<CDialogGroupFind*>(&find);
            QVERIFY(dialog != nullptr);
            QSignalSpy finished(dialog, &CDialogGroupFind::SearchFinished);
            QTest::mouseClick(Button(*dialog, "button1107"), Qt::LeftButton);
            // Longer than the 12 s the search can take, so a late correction shows up as a wrong
            // count and not as a search that did not end.
            QVERIFY(finished.wait(20000));
            // Ends the modal dialog and with it OnFindCard(), which is still waiting below.
            dialog->reject();
        });
        // Find Card is disabled while automatic correction runs; the dialog opens as it
        // does when the start-up commands start correction under it.
        main.OnFindCard();
        QCOMPARE(broadcastsWhileSearching.load(), 1);
    }
};

int main(int argc, char** argv) {
    std::string error;
    // Checked before anything else, because the tests start cards at fixed 10.77.128.x addresses
    // that exist only there. Outside it the program ends with 1 and a message instead of a row of
    // failed searches.
    if (!InVirtualLan(error)) {
        std::cerr << argv[0] << ": " << error << "\n";
        return 1;
    }
    QApplication app(argc, argv);
    // Created after the QApplication and destroyed before it, since the dialogs the tests make
    // need a living application.
    DiscoveryDialogTest test;
    // The exit code is the number of failed tests, so 0 means that all passed. argc and argv let a
    // single test or data row be chosen on the command line.
    return QTest::qExec(&test, argc, argv);
}

#include "DiscoveryDialogTest.moc"
