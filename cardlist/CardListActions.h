#pragma once

#include "base/FileIo.h"
#include "cardlist/CardStore.h"

// The two boxes the card list's buttons show: a tip without an icon, under the tip
// caption, and a warning under the error caption.
enum class CardListBox { Tip, Error };

// What the card list's buttons need of the window that shows the list.
class CardListView {
public:
    virtual ~CardListView() = default;

    // Runs the communication settings dialog on the record; true when it ends with OK.
    virtual bool EditCard(ScreenInfo& record) = 0;
    // The row chosen, or -1 for none.
    virtual int SelectedRow() const = 0;
    // A plain box of that kind saying string `textId`.
    virtual void ShowBox(CardListBox kind, int textId) = 0;
    virtual void AddRow(const ScreenInfo& record) = 0;
    virtual void SetCells(int row, const ScreenInfo& record) = 0;
    virtual void RemoveRow(int row) = 0;
    // After every change tried on the file, written or not: the rows are shown afresh
    // when they no longer show the store's records, and a failure is said with its cause.
    virtual void Saved(const FileOutcome& written) = 0;
};

// What Add, Delete, Modify and a double-click on a row do to the card store and the
// rows: every change goes to the settings file at once.
class CardListActions {
public:
    // The store and the view must outlive the actions.
    CardListActions(CardStore& store, CardListView& view) : m_store(store), m_view(view) {}

    // A new card from the settings dialog, refused when its address is listed.
    void Add();
    // Removes the chosen card; false when no row was chosen (a tip says so).
    bool Delete();
    // Edits the chosen card, or says to choose one.
    void Modify();
    // Edits the card of that row, which is in the store.
    void EditRow(int row);

private:
    CardStore& m_store;
    CardListView& m_view;
};
