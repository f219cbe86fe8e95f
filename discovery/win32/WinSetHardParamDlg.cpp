#include "discovery/win32/WinSetHardParamDlg.h"

#include <windows.h>

#include <cstdlib>

#include "discovery/LinkReason.h"
#include "link/LedCard.h"
#include "res/ControlIds.h"
#include "res/DialogTemplates.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "res/win32/MessageBoxes.h"

using namespace hard_param;

namespace {

constexpr UINT kSetDone = WM_APP + 2;

}  // namespace

LumoSetHardParamDlg::LumoSetHardParamDlg(std::int32_t typeCode, std::string ipAddress)
    : Win32Dialog(SetHardParamTemplate(), DialogFrame::Modal),
      m_form(typeCode, std::move(ipAddress)) {}

LumoSetHardParamDlg::~LumoSetHardParamDlg() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool LumoSetHardParamDlg::OnInitDialog() {
    SetText(kNewIpEdit, m_form.newIp);
    SetText(kMaskEdit, m_form.subnetMask);
    SetText(kGatewayEdit, m_form.gateway);
    SetText(kPortEdit, std::to_string(m_form.port));
    Focus(kSetButton);
    return false;
}

void LumoSetHardParamDlg::OnCommand(int id, int /*code*/) {
    if (m_setting) {
        return;
    }
    if (id == kSetButton) {  // also Return: the default button, IDOK
        OnSet();
    } else if (id == kCloseButton) {  // also Escape and the close box
        EndModal(IDCANCEL);
    }
}

void LumoSetHardParamDlg::OnSet() {
    m_form.newIp = Text(kNewIpEdit);
    m_form.subnetMask = Text(kMaskEdit);
    m_form.gateway = Text(kGatewayEdit);
    m_form.port = std::atoi(Text(kPortEdit).c_str());
    if (const std::optional<SetNetOutcome> refused = m_form.Check()) {
        ShowOutcome(*refused);
        return;
    }
    m_setting = true;
    Enable(kSetButton, false);
    Enable(kCloseButton, false);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_worker = std::thread([this, window = Window(), form = m_form] {
        // A session lives for this one press of Set, and is closed before the outcome
        // is told.
        CLedCard card;
        PostMessageW(window, kSetDone, static_cast<WPARAM>(form.Set(card)), 0);
    });
}

void LumoSetHardParamDlg::OnSetDone(SetNetOutcome outcome) {
    m_worker.join();
    m_setting = false;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    Enable(kSetButton, true);
    Enable(kCloseButton, true);
    ShowOutcome(outcome);
    if (outcome == SetNetOutcome::Set) {
        EndModal(IDOK);
    } else {
        Focus(kSetButton);
    }
}

void LumoSetHardParamDlg::ShowOutcome(SetNetOutcome outcome) {
    const std::string text = LoadResString(SetNetMessage(outcome));
    if (outcome == SetNetOutcome::NoConnection) {
        ShowPlainBox(Window(), BoxIcon::None, kCaptionError, text);
    } else {
        ShowApplicationBox(text);
    }
}

std::optional<std::intptr_t> LumoSetHardParamDlg::OnMessage(unsigned message, std::uintptr_t wParam,
                                                            std::intptr_t /*lParam*/) {
    if (message == kSetDone) {
        OnSetDone(static_cast<SetNetOutcome>(wParam));
        return TRUE;
    }
    if (message == WM_SETCURSOR && m_setting) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        SetWindowLongPtrW(Window(), DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    if (message == WM_CLOSE && m_setting) {
        return TRUE;
    }
    return std::nullopt;
}
