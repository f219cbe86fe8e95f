#pragma once

#include <cstdint>
#include <string>

#include "res/win32/DialogKit.h"

struct HICON__;

// The notification-area icon of the Win32 front end: icon id 109, the tip
// "广播校时软件", the callback message WM_TRAY_NOTIFY to its owner, and menu 109.
class CTrayIcon {
public:
    static constexpr int kIconId = 109;
    static constexpr unsigned kTrayNotify = 0x0400 + 117;  // WM_USER + 117
    static constexpr int kShowHideCommand = 32774;

    CTrayIcon();
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    void SetOwner(WindowHandle owner) { m_owner = owner; }
    // Shows or changes the icon with the icon resource of that number; 0 removes it.
    void SetIcon(int number);
    // Adds, changes or removes (null) the icon; false when the shell refused.
    bool SetIconHandle(HICON__* icon);
    bool IsShown() const { return m_icon != nullptr; }
    // The icon's mouse message: 1 when handled (right button up: the menu; double
    // click: command 32774 to the owner), 0 otherwise.
    std::intptr_t OnTrayNotification(std::uintptr_t wParam, std::intptr_t lParam);

private:
    WindowHandle m_owner = nullptr;
    HICON__* m_icon = nullptr;
    std::string m_tip;
};
