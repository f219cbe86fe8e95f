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
    const std::string backup = store.BackupPath();
    const bool keptAlready = PathExists(backup);
    return failure.Reason() + "\n" + FormatText(keptAlready ? kFmtKeptEarlier : kFmtKeptAs, backup);
}
