#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "cardlist/CardListActions.h"
#include "cardlist/CardStore.h"
#include "cardlist/ReachRegister.h"
#include "cardlist/StatusLists.h"
#include "res/qt/DialogTemplate.h"

class Clock;
class MessageBoxes;
class QMenu;
class QTableWidget;

// Dialog 404, the card list: made once with the main window and kept for its life,
// it edits the card store and notes the reach of every card, both lent to it by the
// application. Each run fills the list afresh; every change goes to the settings
// file at once. Rows are coloured by the status lists of the correction passes and
// repainted as their results come in.
class CScreenListDlg : public QDialog, private CardListView {
    Q_OBJECT
public:
    // The store, the reach register and the pass's status lists must outlive the dialog.
    CScreenListDlg(CardStore& store, ReachRegister& reach, const StatusLists& status,
                   MessageBoxes& boxes, const Clock& clock, QWidget* parent);

    // Fills the list and runs the dialog modally.
    int Run();
    // Each run's start: the list filled afresh from the store, by the row procedure.
    void OnInitDialog();

    void OnAdd();
    void OnDelete();
    void OnModify();
    // A double-click: the row under the mouse, or none below the last row.
    void OnDoubleClick(int row);
    // A pass put every card on the correcting list: every row is painted again.
    void OnPassStart();
    // A card's result moved it to the succeeded list (failure None) or the failed
    // list: noted in its reach, and the rows of its address are painted again at once.
    void OnCardResult(CardId card, LinkFailure failure);
    // Reads a card file and appends its cards, or shows why nothing was added.
    void OnImport(const QString& path);
    // Writes the card list to a file, JSON for a name ending in .json, else CSV.
    void OnExport(const QString& path);

    CardStore& Store() { return m_store; }
    // A row's tooltip: its card's reach, with why it last failed.
    QString RowToolTip(int row) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool EditCard(ScreenInfo& record) override;
    int SelectedRow() const override;
    void ShowBox(CardListBox kind, int textId) override;
    void AddRow(const ScreenInfo& record) override;
    void SetCells(int row, const ScreenInfo& record) override;
    void RemoveRow(int row) override;
    void RepaintAddress(const std::string& address);
    // A change that could not be written, or was refused because another program
    // changed the file, is said with its reason. Either way the store's records are
    // the file's cards now; the rows are filled afresh when they show anything else.
    void Saved(const FileOutcome& written) override;
    void FillRows();
    void ShowList(int captionId, const QString& heading, const std::vector<std::string>& lines);

    CardStore& m_store;
    ReachRegister& m_reach;
    const StatusLists& m_status;
    MessageBoxes& m_boxes;
    const Clock& m_clock;
    DialogWidgets m_widgets;
    QTableWidget* m_list;
    QMenu* m_menu;
    CardListActions m_actions;
};
