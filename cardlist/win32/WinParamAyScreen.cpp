/*
 * Fills the settings dialog from one card's record and, when the user accepts, checks the address
 * and port and writes the entry back into that record. The constructor switches the record to
 * network mode before the dialog is shown. OnInitDialog first fills the lists, then selects the
 * record's values in them. OnSet closes the dialog only for an accepted entry; a refused one
 * leaves it open after a warning.
 */
#include "cardlist/win32/WinParamAyScreen.h"

#include <windows.h>

#include <iterator>

#include "cardlist/CardEntry.h"
#include "link/CardModel.h"
#include "res/ControlIds.h"
#include "res/DialogTemplates.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "res/win32/MessageBoxes.h"

using namespace card_settings;

namespace {

constexpr int kNetworkMode = 1;

}  // namespace

CParamAyScreen::CParamAyScreen(ScreenInfo& record)
    : Win32Dialog(CardSettingsTemplate(), DialogFrame::Modal), m_record(record) {
    m_record.CommunicationMode = kNetworkMode;
}

bool CParamAyScreen::OnInitDialog() {
    for (const CardModel& model : kCardModels) {
        AddItem(kModelBox, model.listEntry);
    }
    SetSelection(kModelBox, 0);
    for (const int id : {kItemSerial, kItemNetwork, kItemUDisk}) {
        AddItem(kCommunicationBox, LoadResString(id));
    }
    SetSelection(kCommunicationBox, kNetworkMode);
    AddItem(kInterfaceBox, "RS232");
    AddItem(kInterfaceBox, "RS485");
    SetSelection(kInterfaceBox, 0);
    AddItem(kBaudBox, "9600");
    AddItem(kBaudBox, "57600");
    SetSelection(kBaudBox, 0);
    // Called by hand because selecting an item from code sends no CBN_SELCHANGE.
    OnCommunicationChange();

    // A card type not in the table falls back to the first model; if several models share a
    // family, the last one listed is shown.
    int model = 0;
    for (std::size_t i = 0; i < std::size(kCardModels); ++i) {
        if (kCardModels[i].family == m_record.CardType) {
            model = static_cast<int>(i);
        }
    }
    SetSelection(kModelBox, model);
    SetSelection(kCommunicationBox, m_record.CommunicationMode);
    SetSelection(kInterfaceBox, m_record.SerialInterface);
    SetSelection(kBaudBox, m_record.BaudIndex);
    SetText(kPortEdit, std::to_string(m_record.NetPort));
    SetText(kIpEdit, m_record.Ip());
    return true;
}

void CParamAyScreen::OnCommand(int id, int code) {
    switch (id) {
        case kSetButton:
        case IDOK:  // Return
            OnSet();
            break;
        case kCancelButton:
        case IDCANCEL:
            EndModal(IDCANCEL);
            break;
        case kCommunicationBox:
            if (code == CBN_SELCHANGE) {
                OnCommunicationChange();
            }
            break;
        default:
            break;
    }
}

// Item 0 enables the serial controls and item 1 the port and address; the third item disables both
// groups.
void CParamAyScreen::OnCommunicationChange() {
    const int mode = Selection(kCommunicationBox);
    for (const int serial : {kInterfaceBox, kNumberBox, kBaudBox}) {
        Enable(serial, mode == 0);
    }
    Enable(kPortEdit, mode == kNetworkMode);
    Enable(kIpEdit, mode == kNetworkMode);
}

void CParamAyScreen::OnSet() {
    const CardEntry entry = CheckCardEntry(Text(kIpEdit), Text(kPortEdit));
    if (!entry.Accepted()) {
        ShowPlainBox(Window(), BoxIcon::Warning, kCaptionWarning, entry.Refusal());
        return;
    }
    // Reached only with an accepted entry, so a refused one never gets into the record.
    StoreCardEntry(m_record, entry,
                   {Selection(kModelBox), Selection(kCommunicationBox), Selection(kInterfaceBox)});
    EndModal(IDOK);
}
