#pragma once

#include <QDialog>
#include <cstdint>
#include <thread>
#include <vector>

#include "discovery/CardSearch.h"
#include "res/qt/DialogTemplate.h"

class CardStore;
class MessageBoxes;
class QMenu;
class QPushButton;
class QTableWidget;

// Dialog 403: searches the LAN for cards on request and lists every card that
// answered; a double-click on a row opens the network parameter dialog for its card,
// the context menu puts the card on the card list.
//
// The search runs on a thread of its own, so that the main window's timers go on
// while cards answer and their MAC addresses are looked up; meanwhile both buttons
// are disabled, the wait cursor shows and the dialog takes no input.
class CDialogGroupFind : public QDialog {
    Q_OBJECT
public:
    CDialogGroupFind(MessageBoxes& boxes, CardStore& store, CardSearch search,
                     QWidget* parent = nullptr);
    ~CDialogGroupFind() override;

    // Find (button 1107, also Enter): starts a search and returns.
    void OnFind();
    bool Searching() const { return m_searching; }

    // Close (button 2, Escape, the close box); not while a search runs.
    void reject() override;

    // "Add to card list" for the selected row; a box says how many cards were added,
    // which was listed already, or why the settings file could not be written.
    void OnAddToCardList();

    QTableWidget& List() const { return *m_list; }
    QMenu& ContextMenu() const { return *m_contextMenu; }
    const std::vector<FoundCard>& RowCards() const { return m_rowCards; }
    const DialogWidgets& Controls() const { return m_controls; }

signals:
    // A search has ended and its rows and message are shown.
    void SearchFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSearchDone(SearchOutcome outcome);
    void AddRow(const FoundCard& card);
    void OnDoubleClick(int row);

    MessageBoxes& m_boxes;
    CardStore& m_store;
    CardSearch m_search;
    DialogWidgets m_controls;
    QTableWidget* m_list = nullptr;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QMenu* m_contextMenu = nullptr;
    std::vector<FoundCard> m_rowCards;
    std::thread m_worker;
    bool m_searching = false;
    bool m_crossCursor = false;
};
