#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "discovery/HardParamForm.h"
#include "res/win32/DialogKit.h"

// The Win32 network parameter dialog, dialog 102: gives the card found at an address
// new network parameters. Set (or Return) checks the three address texts, then
// reaches the card on a thread of its own, both buttons disabled meanwhile; the
// dialog closes after a success and stays open otherwise.
class LumoSetHardParamDlg : public Win32Dialog {
public:
    LumoSetHardParamDlg(std::int32_t typeCode, std::string ipAddress);
    ~LumoSetHardParamDlg() override;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    std::optional<std::intptr_t> OnMessage(unsigned message, std::uintptr_t wParam,
                                           std::intptr_t lParam) override;

private:
    void OnSet();
    void OnSetDone(SetNetOutcome outcome);
    void ShowOutcome(SetNetOutcome outcome);

    HardParamForm m_form;
    std::thread m_worker;
    bool m_setting = false;
};
