/*
 * Runs the card list as a Win32 dialog over a list view whose row numbers match the store's record
 * indexes. Buttons and double-clicks go to m_actions, which reaches the list through this class's
 * overrides. OnInitDialog makes the columns and rows for the new window. Row colours are not
 * stored: the list asks for them through custom-draw notifications, which OnMessage passes to
 * OnCustomDraw, so a new correction result needs only a repaint.
 */
#include "cardlist/win32/WinScreenListDlg.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "base/win32/WideText.h"
#include "cardlist/CardEntry.h"
#include "cardlist/CardRows.h"
#include "cardlist/win32/WinParamAyScreen.h"
#include "res/ControlIds.h"
#include "res/DialogTemplates.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "res/win32/MessageBoxes.h"

using namespace card_list;

namespace {

constexpr int kAddressColumn = 2;

struct Column {
    int title;
    int width;
};
constexpr Column kColumns[] = {
    {kTitleIndex, 40}, {kTitleType, 150}, {kTitleIpAddress, 100}, {kTitlePort, 55}};

}  // namespace

CScreenListDlg::CScreenListDlg(CardStore& store, const StatusLists& status)
    : Win32Dialog(CardListTemplate(), DialogFrame::Modal),
      m_store(store),
      m_status(status),
      m_actions(store, *this) {}

bool CScreenListDlg::OnInitDialog() {
    SetProgramIcon(Window());
    HWND list = Control(kCardList);
    // With every mask bit set, the two styles given are switched on and other extended styles off.
    ListView_SetExtendedListViewStyleEx(list, ~0u, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Widths are the template's pixels at 96 dots an inch.
    HDC screen = GetDC(Window());
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(Window(), screen);
    int index = 0;
    for (const Column& column : kColumns) {
        const std::wstring title = Wide(LoadResString(column.title));
        LVCOLUMNW format{};
        format.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        format.fmt = LVCFMT_LEFT;
        // At 144 dots an inch the 150 pixel column becomes 150 * 144 / 96 = 225 pixels wide.
        format.cx = MulDiv(column.width, dpi, 96);
        format.pszText = const_cast<wchar_t*>(title.c_str());
        format.iSubItem = index;
        ListView_InsertColumn(list, index, &format);
        ++index;
    }
    FillRows();
    Focus(kDeleteButton);
    // By the Win32 convention for dialog setup, false leaves the focus where it was just put; true
    // would let Windows choose the control.
    return false;
}

void CScreenListDlg::FillRows() {
    ListView_DeleteAllItems(Control(kCardList));
    for (std::size_t i = 0; i < m_store.Count(); ++i) {
        AddRow(m_store.At(i));
    }
}

int CScreenListDlg::RowCount() const {
    return ListView_GetItemCount(Control(kCardList));
}

// The new row's number is the count before the insertion. The item must be in the list before
// SetCells runs, because text can be set only on an existing item.
void CScreenListDlg::AddRow(const ScreenInfo& record) {
    HWND list = Control(kCardList);
    const int row = RowCount();
    std::wstring index = std::to_wstring(row);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_STATE;
    item.iItem = row;
    item.pszText = index.data();
    // Even rows are inserted selected; one row can be, so the last even row stays so.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = row % 2 == 0 ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    ListView_InsertItem(list, &item);
    SetCells(row, record);
}

void CScreenListDlg::SetCells(int row, const ScreenInfo& record) {
    const std::array<std::string, 3> cells = CardCells(record);
    for (int column = 1; column <= 3; ++column) {
        std::wstring text = Wide(cells[static_cast<std::size_t>(column - 1)]);
        ListView_SetItemText(Control(kCardList), row, column, text.data());
    }
}

// Starting from -1 makes the search include row 0; -1 also comes back when no row is selected.
int CScreenListDlg::SelectedRow() const {
    return ListView_GetNextItem(Control(kCardList), -1, LVNI_SELECTED);
}

void CScreenListDlg::OnCommand(int id, int /*code*/) {
    switch (id) {
        case kAddButton:
            m_actions.Add();
            break;
        case kDeleteButton:
            m_actions.Delete();
            break;
        case kModifyButton:
            m_actions.Modify();
            break;
        case kCloseButton:  // also Return, the default button
            // A mouse click on Close moves the focus to the button first, so focus on the list
            // means that the Return key was pressed.
            if (HasFocus(kCardList)) {
                m_actions.Modify();  // Return on a row: the dialog hears it as Close
                break;
            }
            EndModal(id);
            break;
        case IDCANCEL:  // Escape and the close box
            EndModal(id);
            break;
        default:
            break;
    }
}

bool CScreenListDlg::EditCard(ScreenInfo& record) {
    CParamAyScreen settings(record);
    return settings.RunModal(Window()) == IDOK;
}

void CScreenListDlg::ShowBox(CardListBox kind, int textId) {
    const bool tip = kind == CardListBox::Tip;
    ShowPlainBox(Window(), tip ? BoxIcon::None : BoxIcon::Warning,
                 tip ? kCaptionTip : kCaptionError, LoadResString(textId));
}

void CScreenListDlg::RemoveRow(int row) {
    ListView_DeleteItem(Control(kCardList), row);
    // The card deleted takes the selection with it, so that a second Delete
    // removes nothing unchosen.
    ListView_SetItemState(Control(kCardList), -1, 0, LVIS_SELECTED);
}

// A change that could not be written, or was refused because another program changed
// the file, is said with its reason; the rows are filled afresh when they no longer
// show the store's records.
void CScreenListDlg::Saved(const FileOutcome& written) {
    // A differing count settles the matter before any text is read, and equal counts keep At
    // within the store. The three text cells of each row are then compared until one differs.
    // Matching rows are left alone, which keeps the selection.
    bool rowsShowStore = RowCount() == static_cast<int>(m_store.Count());
    for (int row = 0; rowsShowStore && row < RowCount(); ++row) {
        const std::array<std::string, 3> cells =
            CardCells(m_store.At(static_cast<std::size_t>(row)));
        for (int column = 1; rowsShowStore && column <= 3; ++column) {
            wchar_t text[64] = {};
            ListView_GetItemText(Control(kCardList), row, column, text,
                                 static_cast<int>(std::size(text)));
            rowsShowStore = Utf8(text) == cells[static_cast<std::size_t>(column - 1)];
        }
    }
    if (!rowsShowStore) {
        FillRows();
    }
    if (!written) {
        ShowPlainBox(Window(), BoxIcon::Warning, kCaptionError,
                     FormatText(kFmtBoxCannotWrite, m_store.Path()) + "\n" + written.Message());
    }
}

void CScreenListDlg::OnPassStart() {
    // Without a window there is nothing to repaint; the colours are read from the status lists
    // when the dialog is next opened and drawn.
    if (Window() != nullptr) {
        InvalidateRect(Control(kCardList), nullptr, FALSE);
    }
}

void CScreenListDlg::OnCardResult(CardId /*card*/) {
    OnPassStart();
}

std::optional<std::intptr_t> CScreenListDlg::OnMessage(unsigned message, std::uintptr_t /*wParam*/,
                                                       std::intptr_t lParam) {
    if (message != WM_NOTIFY) {
        return std::nullopt;
    }
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom != kCardList) {
        return std::nullopt;
    }
    std::intptr_t result = 0;
    if (header->code == NM_CUSTOMDRAW) {
        result = OnCustomDraw(lParam);
    } else if (header->code == NM_DBLCLK) {
        // Below the last row iItem is -1, which the range check turns away.
        const int row = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
        if (row >= 0 && row < RowCount()) {
            m_actions.EditRow(row);
        }
    } else {
        return std::nullopt;
    }
    // A dialog procedure cannot return a notification's answer directly: it is put in
    // DWLP_MSGRESULT, and TRUE says that the message was handled. Without this the list would not
    // get the custom-draw answer and would not ask about single cells.
    SetWindowLongPtrW(Window(), DWLP_MSGRESULT, result);
    return TRUE;
}

std::intptr_t CScreenListDlg::OnCustomDraw(std::intptr_t lParam) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
    switch (draw->nmcd.dwDrawStage) {
        // One answer serves both stages because CDRF_NOTIFYITEMDRAW and CDRF_NOTIFYSUBITEMDRAW
        // have the same value: the list first asks about each row, then about each cell.
        case CDDS_PREPAINT:
        case CDDS_ITEMPREPAINT:
            return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            const auto row = static_cast<int>(draw->nmcd.dwItemSpec);
            wchar_t address[64] = {};
            ListView_GetItemText(Control(kCardList), row, kAddressColumn, address,
                                 static_cast<int>(std::size(address)));
            // The state is asked of the list itself for each cell, so clearing CDIS_SELECTED for
            // one cell cannot mislead the next one in the row.
            const bool selected = (ListView_GetItemState(Control(kCardList), row, LVIS_SELECTED) &
                                   LVIS_SELECTED) != 0;
            const RowLook look = LookOf(StatusOf(m_status, Utf8(address)), selected);
            // Without a background the list keeps its own colours and its usual selection.
            if (look.background) {
                draw->clrTextBk =
                    RGB(look.background->red, look.background->green, look.background->blue);
                draw->clrText = RGB(0, 0, 0);
                // The list paints a selected row in its own colours: the row keeps its
                // result's colour and the selection shows as the focus frame.
                draw->nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED);
            }
            return CDRF_DODEFAULT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}
