/*
 * Words the time and the card list's load failures for display. KeptCopyText looks for the backup
 * at the moment of the call, so its wording fits only before the store makes a new one.
 */
#include "console/ConsoleText.h"

#include <cstdio>

#include "base/FileIo.h"
#include "base/SystemTime.h"
#include "cardlist/CardStore.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

std::string TimeText(const std::tm& time, const char* format) {
    return FormatTimeC(time, format);
}

std::string LoadFailureMessage(const CardStore& store, const LoadFailure& failure) {
    if (failure.unreadable) {
        return FormatText(kFmtNothingWritten, *failure.unreadable);
    }
    return failure.Reason() + "\n" + KeptCopyText(store);
}

std::string KeptCopyText(const CardStore& store) {
    const std::string backup = store.BackupPath();
    return FormatText(PathExists(backup) ? kFmtKeptEarlier : kFmtKeptAs, backup);
}
