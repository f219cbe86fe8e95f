/*
 * Changes the store first and the rows only once the file is written, so that a row's number can
 * serve as the card's index in the store. Saved then gets the outcome, good or bad; an action that
 * stops before calling the store skips it.
 */
#include "cardlist/CardListActions.h"

#include "cardlist/CardEntry.h"
#include "res/StringIds.h"

void CardListActions::Add() {
    ScreenInfo record;
    if (!m_view.EditCard(record)) {
        return;
    }
    if (ListedAddress(m_store, record.Ip())) {
        m_view.ShowBox(CardListBox::Error, kMsgIpInUse);
        return;
    }
    const FileOutcome written = m_store.AppendCard(record);
    if (written) {
        m_view.AddRow(record);
    }
    m_view.Saved(written);
}

bool CardListActions::Delete() {
    const int row = m_view.SelectedRow();
    if (row < 0) {
        m_view.ShowBox(CardListBox::Tip, kMsgSelectCard);
        return false;
    }
    const FileOutcome written = m_store.RemoveCard(static_cast<std::size_t>(row));
    if (written) {
        m_view.RemoveRow(row);
    }
    m_view.Saved(written);
    // True even when the write failed: it says only that a row was chosen.
    return true;
}

void CardListActions::Modify() {
    const int row = m_view.SelectedRow();
    if (row < 0) {
        m_view.ShowBox(CardListBox::Tip, kMsgSelectCard);
        return;
    }
    EditRow(row);
}

void CardListActions::EditRow(int row) {
    const auto index = static_cast<std::size_t>(row);
    // The dialog edits the store's own record in place, so SaveCard needs only the index.
    if (!m_view.EditCard(m_store.At(index))) {
        return;
    }
    const FileOutcome written = m_store.SaveCard(index);
    if (written && index < m_store.Count()) {
        m_view.SetCells(row, m_store.At(index));
    }
    m_view.Saved(written);
}
