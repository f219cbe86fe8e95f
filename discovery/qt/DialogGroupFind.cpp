#include "discovery/qt/DialogGroupFind.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "cardlist/CardStore.h"
#include "discovery/DiscoveryRow.h"
#include "discovery/FoundCard.h"
#include "discovery/SeenMacs.h"
#include "discovery/qt/SetHardParamDlg.h"
#include "res/ControlIds.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "res/qt/InputEvents.h"
#include "res/qt/MessageBoxes.h"
#include "res/qt/ProgramIcon.h"
#include "res/qt/ResText.h"

namespace {

constexpr int kAddToCardList = 600;
// Smallest width of each column, in column order; OnSearchDone may widen a column but does not go
// below these.
constexpr int kColumnWidths[kDiscoveryColumns] = {40, 100, 120, 55, 150, 80, 65};

}  // namespace

CDialogGroupFind::CDialogGroupFind(MessageBoxes& boxes, CardStore& store, CardSearch search,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_boxes(boxes),
      m_store(store),
      m_search(std::move(search)) {
    setObjectName(QStringLiteral("CDialogGroupFind"));
    setWindowIcon(ProgramIcon());
    m_controls = BuildDialog(*this, GroupFindTemplate());
    m_list = m_controls.Get<QTableWidget>(group_find::kCardListView);
    m_findButton = m_controls.Get<QPushButton>(group_find::kFindButton);
    m_closeButton = m_controls.Get<QPushButton>(group_find::kCloseButton);

    const DiscoveryRow titles = DiscoveryColumnTitles();
    m_list->setColumnCount(kDiscoveryColumns);
    for (int column = 0; column < kDiscoveryColumns; ++column) {
        auto* title = new QTableWidgetItem(QString::fromStdString(titles[column]));
        title->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_list->setHorizontalHeaderItem(column, title);
        m_list->setColumnWidth(column, kColumnWidths[column]);
    }
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("findContextMenu"));
    QAction* add = m_contextMenu->addAction(ResText(kAddToCardList));
    add->setObjectName(QStringLiteral("actionAddToCardList"));
    connect(add, &QAction::triggered, this, &CDialogGroupFind::OnAddToCardList);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_list->itemAt(at) != nullptr) {
            m_contextMenu->popup(m_list->viewport()->mapToGlobal(at));
        }
    });

    connect(m_findButton, &QPushButton::clicked, this, &CDialogGroupFind::OnFind);
    connect(m_closeButton, &QPushButton::clicked, this, &CDialogGroupFind::reject);
    connect(m_list, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OnDoubleClick(row); });
    qApp->installEventFilter(this);
    m_list->setFocus();
}

CDialogGroupFind::~CDialogGroupFind() {
    qApp->removeEventFilter(this);
    // Destroying a joinable std::thread ends the program, so the destructor waits for the search
    // to finish. An outcome still queued by then is dropped by Qt along with its receiver.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CDialogGroupFind::OnFind() {
    if (m_searching) {
        return;
    }
    m_searching = true;
    m_findButton->setEnabled(false);
    m_closeButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cards and rows go together, or a row number would point at a card of the previous search.
    m_rowCards.clear();
    m_list->setRowCount(0);
    // The thread of the previous search has posted its outcome but stays joinable until joined,
    // and assigning over a joinable std::thread ends the program.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    // The thread works on its own copy of the search function and uses this only as the target of
    // the posted call.
    m_worker = std::thread([this, search = m_search] {
        SearchOutcome outcome = search();
        // Widgets may be touched on the GUI thread only, so the outcome is queued to it rather
        // than handled here.
        QMetaObject::invokeMethod(
            this,
            [this, outcome = std::move(outcome)]() mutable { OnSearchDone(std::move(outcome)); },
            Qt::QueuedConnection);
    });
}

void CDialogGroupFind::OnSearchDone(SearchOutcome outcome) {
    // The search is over: the boxes below, owned by this dialog, take their input.
    m_searching = false;
    QApplication::restoreOverrideCursor();
    if (outcome.status == SearchStatus::NoCard) {
        m_boxes.Show(PlainBox(this, BoxIcon::None, kCaptionTip, ResText(kMsgNoCardFound)));
    } else if (outcome.status == SearchStatus::Found) {
        MarkFoundCards(outcome.cards, m_store);
        for (const FoundCard& card : outcome.cards) {
            AddRow(card);
        }
        ShowFirstRow(*m_list);
        // This font is not the one the widths were made for: every text shows whole,
        // and the columns keep within the list.
        FitColumns(*m_list, kColumnWidths);
    }
    // Why the search ended early goes with the cards, or with the lack of them.
    if (const std::string note = SearchEndNote(outcome, FindLimits{}); !note.empty()) {
        m_boxes.Show(PlainBox(this, BoxIcon::None, kCaptionTip, QString::fromStdString(note)));
    }
    // The cross until the mouse next moves.
    setCursor(Qt::CrossCursor);
    m_crossCursor = true;
    m_findButton->setEnabled(true);
    m_closeButton->setEnabled(true);
    emit SearchFinished();
}

void CDialogGroupFind::AddRow(const FoundCard& card) {
    const int n = m_list->rowCount();
    const DiscoveryRow row = MakeDiscoveryRow(n, card);
    m_list->insertRow(n);
    // The columns are the template's: a clash or a replaced card shows in the row's
    // tooltip and in bold.
    const QString note = QString::fromStdString(FoundCardNote(card));
    for (int column = 0; column < kDiscoveryColumns; ++column) {
        auto* cell = new QTableWidgetItem(QString::fromStdString(row[column]));
        if (!note.isEmpty()) {
            cell->setToolTip(note);
            QFont bold = cell->font();
            bold.setBold(true);
            cell->setFont(bold);
        }
        m_list->setItem(n, column, cell);
    }
    m_rowCards.push_back(card);
    // Even rows are inserted selected; one row can be, so the last even row stays so.
    if (n % 2 == 0) {
        m_list->selectRow(n);
    }
}

void CDialogGroupFind::OnDoubleClick(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_rowCards.size()) {
        return;
    }
    const FoundCard& card = m_rowCards[static_cast<std::size_t>(row)];
    LumoSetHardParamDlg dialog(m_boxes, card.typeCode, card.IpText(), this);
    dialog.exec();
}

void CDialogGroupFind::OnAddToCardList() {
    const QList<QTableWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // All selected items lie in the one selected row, so the first is enough to find the card.
    const FoundCard& card = m_rowCards.at(static_cast<std::size_t>(selected.front()->row()));
    const AddOutcome added = AddFoundCard(m_store, card);
    using Status = AddOutcome::Status;
    // The text starts with the count, 1 or 0; a card already listed or a failed write adds a
    // second line with the reason.
    std::string text = FormatText(kFmtCardsAdded, added.status == Status::Added ? 1 : 0);
    if (added.status == Status::AlreadyListed) {
        text += "\n" + FormatText(kFmtAlreadyListed, card.IpText());
    } else if (added.status == Status::WriteFailed) {
        text += "\n" + FormatText(kFmtNotWritten, m_store.Path(), added.written.Reason());
    }
    const bool failed = added.status == Status::WriteFailed;
    m_boxes.Show(PlainBox(this, failed ? BoxIcon::Warning : BoxIcon::None,
                          failed ? kCaptionError : kCaptionTip, QString::fromStdString(text)));
}

// Escape and the close box arrive here without the Close button, so disabling that button is not
// enough to keep the dialog open during a search.
void CDialogGroupFind::reject() {
    if (!m_searching) {
        QDialog::reject();
    }
}

bool CDialogGroupFind::eventFilter(QObject* watched, QEvent* event) {
    if (m_searching && IsInput(*event) && IsPartOf(*this, watched)) {
        return true;
    }
    if (m_crossCursor && event->type() == QEvent::MouseMove && IsPartOf(*this, watched)) {
        m_crossCursor = false;
        unsetCursor();
    }
    return QDialog::eventFilter(watched, event);
}

#include "moc_DialogGroupFind.cpp"
