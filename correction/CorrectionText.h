#pragma once

#include <string>

#include "correction/CorrectionEvents.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

// What a front end says when a correction begins or automatic correction starts in a
// mode: only the broadcast mode has texts of its own (broadcastText); the IP mode says
// that its pass has started.
inline std::string CorrectionText(CorrectionMode mode, int broadcastText) {
    return LoadResString(mode == CorrectionMode::Broadcast ? broadcastText : kMsgIpPassStarted);
}
