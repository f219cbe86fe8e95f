#pragma once

#include <string>

#include "cardlist/CardListActions.h"
#include "cardlist/CardStore.h"
#include "cardlist/StatusLists.h"
#include "res/win32/DialogKit.h"

// The Win32 card list, dialog 404: made once with the main window and run modally by
// IP-Model Set and View Results. Each run fills the list afresh from the store; Add,
// Delete, Modify and a double-click (or Return on a row) edit it through the
// communication settings dialog, every change written to the settings file at once.
// The rows are custom-drawn in the colours of their addresses' status.
class CScreenListDlg : public Win32Dialog, private CardListView {
public:
    // The store and the pass's status lists must outlive the dialog.
    CScreenListDlg(CardStore& store, const StatusLists& status);

    // A pass put every card on the correcting list: every row is painted again.
    void OnPassStart();
    // A card's result moved it: the rows are painted again at once.
    void OnCardResult(CardId card);

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    std::optional<std::intptr_t> OnMessage(unsigned message, std::uintptr_t wParam,
                                           std::intptr_t lParam) override;

private:
    bool EditCard(ScreenInfo& record) override;
    int SelectedRow() const override;
    void ShowBox(CardListBox kind, int textId) override;
    void AddRow(const ScreenInfo& record) override;
    void SetCells(int row, const ScreenInfo& record) override;
    void RemoveRow(int row) override;
    void Saved(const FileOutcome& written) override;
    void FillRows();
    int RowCount() const;
    std::intptr_t OnCustomDraw(std::intptr_t lParam);

    CardStore& m_store;
    const StatusLists& m_status;
    CardListActions m_actions;
};
