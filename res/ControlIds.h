#pragma once

// The control ids of the program's dialogs, one namespace per dialog template: the
// templates, both front ends and the window logic name controls by them.

// Dialog 104, the main window.
namespace main_window {
enum Control : int {
    kAutoStartBox = 1006,
    kFindCardButton = 1007,
    kTimingTestButton = 1008,
    kTimeLine = 1009,
    kIntervalEdit = 1010,
    kUnitBox = 1011,
    kAutoCorrectButton = 1012,
    kStatusLine = 1013,
    kCardListButton = 1015,
    kViewResultsButton = 1016,
    kModeBox = 1017,
    kClockWarning = 1018,  // under the frame: the PC clock is not synchronised
};
}  // namespace main_window

// Dialog 404, the card list.
namespace card_list {
enum Control : int {
    kCloseButton = 1,
    kAddButton = 110,
    kDeleteButton = 111,
    kModifyButton = 112,
    kCardList = 1014,
};
}  // namespace card_list

// Dialog 195, one card's communication settings.
namespace card_settings {
enum Control : int {
    kSetButton = 1007,
    kCancelButton = 1008,
    kIpEdit = 1023,
    kInterfaceBox = 1117,
    kNumberBox = 1118,
    kBaudBox = 1121,
    kModelBox = 1157,
    kCommunicationBox = 1158,
    kPortEdit = 1159,
    kIpLabel = 1174,
};
}  // namespace card_settings

// Dialog 403, the LAN search.
namespace group_find {
enum Control : int {
    kCloseButton = 2,
    kFindButton = 1107,
    kCardListView = 1108,
};
}  // namespace group_find

// Dialog 102, a found card's network parameters.
namespace hard_param {
enum Control : int {
    kSetButton = 1,
    kCloseButton = 2,
    kNewIpEdit = 1002,
    kGatewayEdit = 1003,
    kMaskEdit = 1004,
    kPortEdit = 1005,
};
}  // namespace hard_param
