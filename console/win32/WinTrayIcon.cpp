/*
 * Keeps one notification-area icon in step with m_icon and turns mouse messages on it into a menu
 * or a command for the owner. SetIcon loads a resource and passes it to SetIconHandle, which picks
 * add, modify or delete by whether an icon is already held. The shell identifies the icon by owner
 * window and id, so the owner must be set before the icon is first shown.
 */
#include "console/win32/WinTrayIcon.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "base/win32/WideText.h"
#include "res/StringTable.h"

namespace {

constexpr UINT kQuitItem = 2;

}  // namespace

CTrayIcon::CTrayIcon() : m_tip("广播校时软件") {}

CTrayIcon::~CTrayIcon() {
    SetIconHandle(nullptr);
}

void CTrayIcon::SetIcon(int number) {
    if (number == 0) {
        SetIconHandle(nullptr);
        return;
    }
    // A number without a string keeps the tip set before.
    if (const std::string tip = LoadResString(number); !tip.empty()) {
        m_tip = tip;
    }
    // An image that cannot be loaded gives null, which removes the icon now shown.
    SetIconHandle(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(number),
                                                IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0)));
}

bool CTrayIcon::SetIconHandle(HICON icon) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = m_owner;
    data.uID = kIconId;
    DWORD operation = NIM_ADD;
    if (icon != nullptr) {
        data.uFlags = NIF_ICON;
        data.hIcon = icon;
        operation = m_icon != nullptr ? NIM_MODIFY : NIM_ADD;
    } else if (m_icon == nullptr) {
        return true;
    } else {
        operation = NIM_DELETE;
    }
    // Cut one short of the array, so the zeroed last character still ends the text.
    const std::wstring tip = Wide(m_tip).substr(0, std::size(data.szTip) - 1);
    if (!tip.empty()) {
        data.uFlags |= NIF_TIP;
        tip.copy(data.szTip, tip.size());
    }
    if (m_owner != nullptr) {
        data.uFlags |= NIF_MESSAGE;
        data.uCallbackMessage = kTrayNotify;
    }
    const bool done = Shell_NotifyIconW(operation, &data) != FALSE;
    // A refused call also clears m_icon, so the next icon is added and not modified.
    m_icon = operation == NIM_DELETE || !done ? nullptr : icon;
    return done;
}

std::intptr_t CTrayIcon::OnTrayNotification(std::uintptr_t wParam, std::intptr_t lParam) {
    const auto mouse = static_cast<UINT>(LOWORD(lParam));
    if (wParam != kIconId || (mouse != WM_RBUTTONUP && mouse != WM_LBUTTONDBLCLK)) {
        return 0;
    }
    // Menu 109: one popup, "Lumo服务器".
    HMENU menu = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, kShowHideCommand, L"Lumo校时软件");
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    // Inactive: drawn as usual, but cannot be chosen.
    AppendMenuW(popup, MF_STRING | MF_DISABLED, kQuitItem, L"退出程序");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"Lumo服务器");
    if (mouse == WM_RBUTTONUP) {
        SetMenuDefaultItem(popup, 0, TRUE);
        POINT cursor{};
        GetCursorPos(&cursor);
        SetForegroundWindow(m_owner);
        // The item chosen reaches the owner as WM_COMMAND, the same way as the double click below.
        TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, 0, m_owner,
                       nullptr);
        // The menu closes when the user clicks elsewhere.
        PostMessageW(m_owner, WM_NULL, 0, 0);
    } else {
        // A double click shows no menu: the first item's id, kShowHideCommand, goes straight to
        // the owner.
        SendMessageW(m_owner, WM_COMMAND, GetMenuItemID(popup, 0), 0);
    }
    // Destroys the popup too, since it was appended to this menu.
    DestroyMenu(menu);
    return 1;
}
