#include "discovery/win32/WinDialogGroupFind.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "base/win32/WideText.h"
#include "discovery/DiscoveryRow.h"
#include "discovery/win32/WinSetHardParamDlg.h"
#include "res/ControlIds.h"
#include "res/DialogTemplates.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "res/win32/MessageBoxes.h"

using namespace group_find;

namespace {

constexpr UINT kSearchDone = WM_APP + 1;
constexpr int kColumnWidths[kDiscoveryColumns] = {40, 100, 120, 55, 150, 80, 65};

}  // namespace

CDialogGroupFind::CDialogGroupFind(CardStore& store, CardSearch search)
    : Win32Dialog(GroupFindTemplate(), DialogFrame::Modal),
      m_store(store),
      m_search(std::move(search)) {}

CDialogGroupFind::~CDialogGroupFind() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool CDialogGroupFind::OnInitDialog() {
    SetProgramIcon(Window());
    HWND list = Control(kCardListView);
    ListView_SetExtendedListViewStyleEx(list, ~0u, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    HDC screen = GetDC(Window());
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(Window(), screen);
    const DiscoveryRow titles = DiscoveryColumnTitles();
    for (int column = 0; column < kDiscoveryColumns; ++column) {
        const std::wstring title = Wide(titles[static_cast<std::size_t>(column)]);
        LVCOLUMNW format{};
        format.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        format.fmt = LVCFMT_LEFT;
        format.cx = MulDiv(kColumnWidths[column], dpi, 96);
        format.pszText = const_cast<wchar_t*>(title.c_str());
        format.iSubItem = column;
        ListView_InsertColumn(list, column, &format);
    }
    Focus(kFindButton);
    return false;
}

void CDialogGroupFind::OnCommand(int id, int /*code*/) {
    if (m_searching) {
        return;  // Escape and Return wait for the search as the buttons do
    }
    if ((id == kFindButton || id == IDOK) && HasFocus(kCardListView)) {
        // Return on a row: the dialog hears it as its default button's.
        OnOpenRow(ListView_GetNextItem(Control(kCardListView), -1, LVNI_SELECTED));
    } else if (id == kFindButton || id == IDOK) {
        OnFind();
    } else if (id == kCloseButton) {
        EndModal(IDCANCEL);
    }
}

void CDialogGroupFind::OnFind() {
    m_searching = true;
    Enable(kFindButton, false);
    Enable(kCloseButton, false);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    m_rowCards.clear();
    ListView_DeleteAllItems(Control(kCardListView));
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_worker = std::thread([this, window = Window()] {
        m_outcome = m_search();
        PostMessageW(window, kSearchDone, 0, 0);
    });
}

void CDialogGroupFind::OnSearchDone() {
    m_worker.join();
    m_searching = false;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    Enable(kFindButton, true);
    Enable(kCloseButton, true);
    if (m_outcome.status == SearchStatus::NoCard) {
        ShowPlainBox(Window(), BoxIcon::None, kCaptionTip, LoadResString(kMsgNoCardFound));
    } else if (m_outcome.status == SearchStatus::Found) {
        for (const FoundCard& card : m_outcome.cards) {
            AddRow(card);
        }
        // A column grows by what its widest cell lacks, so that every text shows whole.
        for (int column = 0; column < kDiscoveryColumns; ++column) {
            const int wanted = ListView_GetColumnWidth(Control(kCardListView), column);
            ListView_SetColumnWidth(Control(kCardListView), column, LVSCW_AUTOSIZE_USEHEADER);
            if (ListView_GetColumnWidth(Control(kCardListView), column) < wanted) {
                ListView_SetColumnWidth(Control(kCardListView), column, wanted);
            }
        }
    }
    if (const std::string note = SearchEndNote(m_outcome, FindLimits{}); !note.empty()) {
        ShowPlainBox(Window(), BoxIcon::None, kCaptionTip, note);
    }
    Focus(m_rowCards.empty() ? kFindButton : kCardListView);
}

void CDialogGroupFind::AddRow(const FoundCard& card) {
    HWND list = Control(kCardListView);
    const int n = ListView_GetItemCount(list);
    const DiscoveryRow row = MakeDiscoveryRow(n, card);
    std::wstring first = Wide(row[0]);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_STATE;
    item.iItem = n;
    item.pszText = first.data();
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = n % 2 == 0 ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    ListView_InsertItem(list, &item);
    for (int column = 1; column < kDiscoveryColumns; ++column) {
        std::wstring text = Wide(row[static_cast<std::size_t>(column)]);
        ListView_SetItemText(list, n, column, text.data());
    }
    m_rowCards.push_back(card);
}

void CDialogGroupFind::OnOpenRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_rowCards.size()) {
        return;
    }
    const FoundCard& card = m_rowCards[static_cast<std::size_t>(row)];
    LumoSetHardParamDlg dialog(card.typeCode, card.IpText());
    dialog.RunModal(Window());
}

std::optional<std::intptr_t> CDialogGroupFind::OnMessage(unsigned message,
                                                         std::uintptr_t /*wParam*/,
                                                         std::intptr_t lParam) {
    if (message == kSearchDone) {
        OnSearchDone();
        return TRUE;
    }
    if (message == WM_SETCURSOR && m_searching) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        SetWindowLongPtrW(Window(), DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    if (message == WM_CLOSE && m_searching) {
        return TRUE;
    }
    if (message != WM_NOTIFY) {
        return std::nullopt;
    }
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom != kCardListView || m_searching) {
        return std::nullopt;
    }
    if (header->code == NM_DBLCLK) {
        OnOpenRow(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
    } else {
        return std::nullopt;
    }
    SetWindowLongPtrW(Window(), DWLP_MSGRESULT, 0);
    return TRUE;
}
