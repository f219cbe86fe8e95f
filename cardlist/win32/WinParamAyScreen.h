#pragma once

#include "cardlist/CardStore.h"
#include "res/win32/DialogKit.h"

// The Win32 communication settings, dialog 195: edits one card's record in place and
// ends with IDOK once Set (or Return) accepted the entry; Escape, the close box and
// "Cancle" end with IDCANCEL. Only network cards are entered: the communication box
// stays on Network, the serial group disabled.
class CParamAyScreen : public Win32Dialog {
public:
    // Sets the record's communication mode to network at once.
    explicit CParamAyScreen(ScreenInfo& record);

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;

private:
    void OnSet();
    void OnCommunicationChange();

    ScreenInfo& m_record;
};
