/*
 * Shows the stored cards as table rows, colours them by correction results and lets the user add,
 * delete, edit, import and export them. Button clicks pass to m_actions, which is handed this
 * dialog as its view and reaches the table through the private overrides. A row's number is also
 * its record's index in the store, so both must keep the same order; Saved compares the two after
 * a write and refills the table on a difference. Status is not kept in the rows: the delegate
 * looks it up by address while painting, so a new result needs only a repaint.
 */
#include "cardlist/qt/ScreenListDlg.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>

#include "base/FileIo.h"
#include "cardlist/CardEntry.h"
#include "cardlist/CardName.h"
#include "cardlist/CardRows.h"
#include "cardlist/CardTransfer.h"
#include "cardlist/qt/ParamAyScreen.h"
#include "link/Clock.h"
#include "res/ControlIds.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "res/qt/MessageBoxes.h"
#include "res/qt/ProgramIcon.h"
#include "res/qt/ResText.h"

namespace {

using namespace card_list;

constexpr int kAddressColumn = 2;
constexpr int kColumnWidths[] = {40, 150, 100, 55};

// Paints each row as LookOf decides from its address's status, read when the row is
// painted, and from its selection.
class StatusDelegate : public QStyledItemDelegate {
public:
    StatusDelegate(const CScreenListDlg& dialog, const StatusLists& status, QTableWidget& list)
        : QStyledItemDelegate(&list), m_dialog(dialog), m_status(status) {}

    // Takes over tooltip requests so that the text is built when asked for and shows the reach as
    // it is then. Other events and areas without a cell keep the standard handling.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid()) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        QToolTip::showText(event->globalPos(), m_dialog.RowToolTip(index.row()), view);
        return true;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class works on its own copy of the option, which initStyleOption changes. The
        // option here still carries State_Selected, so the test below can tell that a frame is
        // due.
        QStyledItemDelegate::paint(painter, option, index);
        if ((option.state & QStyle::State_Selected) == 0 || !Look(option, index).selectionFrame) {
            return;
        }
        // The frame runs along the row's top and bottom, and down its two ends.
        const QPalette::ColorGroup group =
            (option.state & QStyle::State_Active) != 0 ? QPalette::Active : QPalette::Inactive;
        const QColor frame = option.palette.color(group, QPalette::Highlight);
        const QRect cell = option.rect;
        painter->fillRect(QRect(cell.left(), cell.top(), cell.width(), kFrameWidth), frame);
        painter->fillRect(
            QRect(cell.left(), cell.bottom() - kFrameWidth + 1, cell.width(), kFrameWidth), frame);
        if (index.column() == 0) {
            painter->fillRect(QRect(cell.left(), cell.top(), kFrameWidth, cell.height()), frame);
        }
        if (index.column() == index.model()->columnCount() - 1) {
            painter->fillRect(
                QRect(cell.right() - kFrameWidth + 1, cell.top(), kFrameWidth, cell.height()),
                frame);
        }
    }

protected:
    // Runs inside the base class's paint, before the cell is drawn. A row with a background colour
    // gets black text, whatever text colour the palette has.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const RowLook look = Look(*option, index);
        if (look.background) {
            option->backgroundBrush =
                QColor(look.background->red, look.background->green, look.background->blue);
            option->palette.setColor(QPalette::Text, Qt::black);
        }
        if (look.selectionFrame) {
            option->state &= ~QStyle::State_Selected;  // the frame shows it instead
        }
    }

private:
    static constexpr int kFrameWidth = 2;

    // Goes from any cell to the address cell of its row, so all cells of a row get the same look
    // and cards sharing an address are coloured alike.
    RowLook Look(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        const std::string address =
            index.siblingAtColumn(kAddressColumn).data().toString().toStdString();
        return LookOf(StatusOf(m_status, address), (option.state & QStyle::State_Selected) != 0);
    }

    const CScreenListDlg& m_dialog;
    const StatusLists& m_status;
};

}  // namespace

CScreenListDlg::CScreenListDlg(CardStore& store, ReachRegister& reach, const StatusLists& status,
                               MessageBoxes& boxes, const Clock& clock, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_store(store),
      m_reach(reach),
      m_status(status),
      m_boxes(boxes),
      m_clock(clock),
      m_actions(store, *this) {
    m_widgets = BuildDialog(*this, CardListTemplate());
    m_list = m_widgets.Get<QTableWidget>(kCardList);
    setWindowIcon(ProgramIcon());
    SetListColumns(*m_list, {{ResText(kTitleIndex), kColumnWidths[0]},
                             {ResText(kTitleType), kColumnWidths[1]},
                             {ResText(kTitleIpAddress), kColumnWidths[2]},
                             {ResText(kTitlePort), kColumnWidths[3]}});
    // setItemDelegate takes no ownership; the delegate is freed with the list, which its
    // constructor makes its parent.
    m_list->setItemDelegate(new StatusDelegate(*this, m_status, *m_list));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("cardListMenu"));
    QAction* import = m_menu->addAction(ResText(kMenuImport));
    import->setObjectName(QStringLiteral("importCards"));
    QAction* exportCards = m_menu->addAction(ResText(kMenuExport));
    exportCards->setObjectName(QStringLiteral("exportCards"));
    connect(import, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, ResText(kTitleImportCards), {},
                                                          ResText(kFilterCardFiles));
        if (!path.isEmpty()) {
            OnImport(path);
        }
    });
    connect(exportCards, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, ResText(kTitleExportCards),
                                                          QStringLiteral("cards.csv"),
                                                          ResText(kFilterExportFormats));
        if (!path.isEmpty()) {
            OnExport(path);
        }
    });

    connect(m_widgets.Get<QPushButton>(kAddButton), &QPushButton::clicked, this,
            &CScreenListDlg::OnAdd);
    connect(m_widgets.Get<QPushButton>(kDeleteButton), &QPushButton::clicked, this,
            &CScreenListDlg::OnDelete);
    connect(m_widgets.Get<QPushButton>(kModifyButton), &QPushButton::clicked, this,
            &CScreenListDlg::OnModify);
    connect(m_widgets.Get<QPushButton>(kCloseButton), &QPushButton::clicked, this,
            &CScreenListDlg::accept);
    connect(m_list, &QTableWidget::doubleClicked, this,
            [this](const QModelIndex& index) { OnDoubleClick(index.row()); });
}

int CScreenListDlg::Run() {
    OnInitDialog();
    return exec();
}

void CScreenListDlg::OnInitDialog() {
    m_widgets.Get<QPushButton>(kDeleteButton)->setFocus();
    FillRows();
}

// The table must be emptied first: AddRow numbers a row by the current row count, so leftovers
// would shift the new rows away from their store indexes.
void CScreenListDlg::FillRows() {
    m_list->setRowCount(0);
    for (std::size_t i = 0; i < m_store.Count(); ++i) {
        AddRow(m_store.At(i));
    }
    ShowFirstRow(*m_list);
    FitColumns(*m_list, kColumnWidths);
}

// Appends at the end, so the record must be the one at that index in the store. Cell 0 is made
// before SetCells, which looks it up to give it the tooltip. Rows 0, 2, 4 and so on are selected
// as they are added; the table's selection mode decides whether earlier ones stay selected.
void CScreenListDlg::AddRow(const ScreenInfo& record) {
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    m_list->setItem(row, 0, new QTableWidgetItem(QString::number(row)));
    SetCells(row, record);
    if (row % 2 == 0) {
        m_list->selectRow(row);
    }
}

// Works for a new row and for one already filled: setItem hands the item to the table, which
// deletes the one it replaces. Column 0 keeps its index, as entry 0 of CardCells belongs in column
// 1.
void CScreenListDlg::SetCells(int row, const ScreenInfo& record) {
    const std::array<std::string, 3> cells = CardCells(record);
    for (int column = 1; column <= 3; ++column) {
        m_list->setItem(row, column,
                        new QTableWidgetItem(QString::fromStdString(cells[column - 1])));
    }
    // The template has no room for a column of names: the row's tooltip says it.
    const QString name = QString::fromStdString(ShownCardName(record.Name));
    for (int column = 0; column <= 3; ++column) {
        if (QTableWidgetItem* cell = m_list->item(row, column)) {
            cell->setToolTip(name);
        }
    }
}

// selectedRows promises no order, so the lowest is searched for: rows 4, 0 and 2 give 0. With
// nothing selected the result is -1.
int CScreenListDlg::SelectedRow() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows) {
        if (first < 0 || index.row() < first) {
            first = index.row();
        }
    }
    return first;
}

void CScreenListDlg::OnAdd() {
    m_actions.Add();
}

void CScreenListDlg::OnDelete() {
    if (m_actions.Delete()) {
        // The view would pass the selection to the next row (and a list filled again
        // selects its even rows); the card deleted takes it with it, so that a second
        // Delete removes nothing unchosen.
        m_list->selectionModel()->clear();
    }
}

void CScreenListDlg::OnModify() {
    m_actions.Modify();
}

void CScreenListDlg::OnDoubleClick(int row) {
    if (row >= 0 && row < m_list->rowCount()) {
        m_actions.EditRow(row);
    }
}

// The settings dialog edits the record itself and sets its communication mode on construction, so
// false does not mean that the record is as it was.
bool CScreenListDlg::EditCard(ScreenInfo& record) {
    CParamAyScreen settings(record, m_boxes, this);
    return settings.exec() == QDialog::Accepted;
}

void CScreenListDlg::ShowBox(CardListBox kind, int textId) {
    const bool tip = kind == CardListBox::Tip;
    m_boxes.Show(PlainBox(this, tip ? BoxIcon::None : BoxIcon::Warning,
                          tip ? kCaptionTip : kCaptionError, ResText(textId)));
}

void CScreenListDlg::RemoveRow(int row) {
    m_list->removeRow(row);
}

void CScreenListDlg::OnPassStart() {
    m_list->viewport()->update();
}

// The status lists must already hold this result when the call comes: the newest entry is expected
// at the back of the list chosen by failure. If another card is there, the reach is still recorded
// but no row is repainted.
void CScreenListDlg::OnCardResult(CardId card, LinkFailure failure) {
    m_reach.Record(card, failure, m_clock.LocalNow());
    const bool succeeded = failure == LinkFailure::None;
    const std::vector<StatusEntry>& list = succeeded ? m_status.Succeeded() : m_status.Failed();
    if (!list.empty() && list.back().id == card) {
        RepaintAddress(list.back().ipAddress);
    }
}

// Does not stop at the first match, since several cards can have the same address and all take its
// colour. Joining the rectangles of the first and last cells covers the full row.
void CScreenListDlg::RepaintAddress(const std::string& address) {
    const QString text = QString::fromStdString(address);
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QTableWidgetItem* cell = m_list->item(row, kAddressColumn);
        if (cell != nullptr && cell->text() == text) {
            const QRect first = m_list->visualRect(m_list->model()->index(row, 0));
            const QRect last =
                m_list->visualRect(m_list->model()->index(row, m_list->columnCount() - 1));
            m_list->viewport()->update(first.united(last));
        }
    }
}

// The row serves as a store index to get the card's id, by which the register is searched. The
// sign is tested before the cast, as -1 would turn into a huge unsigned number.
QString CScreenListDlg::RowToolTip(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_store.Count()) {
        return {};
    }
    return QString::fromStdString(
        ReachText(m_reach.Find(m_store.IdAt(static_cast<std::size_t>(row))), CurrentLanguage()));
}

// Compares the counts first, so that At is never asked for a row past the store's end, then the
// three text cells of each row up to the first row that differs. Refilling only on a difference
// keeps the selection after an ordinary save. The error box comes last, when the table behind it
// already shows the store.
void CScreenListDlg::Saved(const FileOutcome& written) {
    bool rowsShowStore = m_list->rowCount() == static_cast<int>(m_store.Count());
    for (int row = 0; rowsShowStore && row < m_list->rowCount(); ++row) {
        const std::array<std::string, 3> cells =
            CardCells(m_store.At(static_cast<std::size_t>(row)));
        for (int column = 1; column <= 3; ++column) {
            const QTableWidgetItem* cell = m_list->item(row, column);
            rowsShowStore = rowsShowStore && cell != nullptr &&
                            cell->text() == QString::fromStdString(cells[column - 1]);
        }
    }
    if (!rowsShowStore) {
        FillRows();
    } else {
        FitColumns(*m_list, kColumnWidths);
    }
    if (!written) {
        ShowList(kCaptionError,
                 QString::fromStdString(FormatText(kFmtBoxCannotWrite, m_store.Path())),
                 {written.Message()});
    }
}

void CScreenListDlg::ShowList(int captionId, const QString& heading,
                              const std::vector<std::string>& lines) {
    QString text = heading;
    for (const std::string& line : lines) {
        text += QLatin1Char('\n') + QString::fromStdString(line);
    }
    m_boxes.Show(PlainBox(this, captionId == kCaptionTip ? BoxIcon::None : BoxIcon::Warning,
                          captionId, text));
}

void CScreenListDlg::OnImport(const QString& path) {
    std::string text;
    if (const FileOutcome input = ReadFile(path.toStdString(), text, kCardFileLimit); !input) {
        ShowList(kCaptionError,
                 QString::fromStdString(FormatText(kFmtBoxCannotRead, path.toStdString())),
                 {input.Message()});
        return;
    }
    // All or nothing: one refused line stops the whole import, and the refusals are listed
    // together with their line numbers. Duplicates do not stop it; they are reported after the
    // import.
    const CardImport read = ReadCardFile(text, m_store);
    if (read.error || !read.refused.empty()) {
        std::vector<std::string> lines;
        if (read.error) {
            lines.push_back(*read.error);
        }
        for (const ImportNote& note : read.refused) {
            lines.push_back(FormatText(kFmtAtLine, static_cast<int>(note.line), note.message));
        }
        ShowList(kCaptionError,
                 QString::fromStdString(FormatText(kFmtNothingImportedFrom, path.toStdString())),
                 lines);
        return;
    }
    // Rows are added only once the cards are written, in the order they were appended, so that
    // Saved finds table and store alike. After a failed write Saved still has to run: it refills
    // the table if needed and shows the reason.
    const FileOutcome written = m_store.AppendCards(read.cards);
    if (written) {
        for (const ScreenInfo& card : read.cards) {
            AddRow(card);
        }
    }
    Saved(written);
    if (!written) {
        return;
    }
    std::vector<std::string> lines;
    for (const ImportNote& note : read.duplicates) {
        lines.push_back(FormatText(kFmtAtLine, static_cast<int>(note.line), note.message));
    }
    ShowList(
        kCaptionTip,
        QString::fromStdString(FormatText(kFmtCardsImported, static_cast<int>(read.cards.size()),
                                          static_cast<int>(read.duplicates.size()))),
        lines);
}

// The name's ending alone decides, not the filter picked in the file dialog: cards.JSON gives
// JSON, while cards.json.csv or a name with no ending gives CSV. The store is only read, so Saved
// is not needed.
void CScreenListDlg::OnExport(const QString& path) {
    const CardFileFormat format = path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)
                                      ? CardFileFormat::Json
                                      : CardFileFormat::Csv;
    const std::string text = ExportCards(m_store, format);
    const FileOutcome written =
        ReplaceFile(path.toStdString(), [&text] { return std::optional<std::string>(text); });
    if (!written) {
        ShowList(kCaptionError,
                 QString::fromStdString(FormatText(kFmtBoxCannotWrite, path.toStdString())),
                 {written.Message()});
    }
}

void CScreenListDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_menu->exec(event->globalPos());
}

#include "moc_ScreenListDlg.cpp"
