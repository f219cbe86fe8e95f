#pragma once

#include <thread>
#include <vector>

#include "discovery/CardSearch.h"
#include "res/win32/DialogKit.h"

class CardStore;

// The Win32 LAN search, dialog 403: Find (or Return) searches on a thread of its own,
// its buttons disabled and the wait cursor shown meanwhile, and lists every card that
// answered with its MAC address; a double-click or Return on a row opens the network
// parameter dialog for its card.
class CDialogGroupFind : public Win32Dialog {
public:
    explicit CDialogGroupFind(
        CardStore& store, CardSearch search = [] { return SearchCards(); });
    ~CDialogGroupFind() override;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    std::optional<std::intptr_t> OnMessage(unsigned message, std::uintptr_t wParam,
                                           std::intptr_t lParam) override;

private:
    void OnFind();
    void OnSearchDone();
    void AddRow(const FoundCard& card);
    void OnOpenRow(int row);

    CardStore& m_store;
    CardSearch m_search;
    std::thread m_worker;
    SearchOutcome m_outcome;
    bool m_searching = false;
    std::vector<FoundCard> m_rowCards;
};
