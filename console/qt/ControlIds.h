#pragma once

// Control ids of the main window.
enum MainControl : int {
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
