#include "console/ConsoleText.h"

#include <locale.h>
#include <sys/stat.h>

#include <cstdio>

#include "cardlist/CardStore.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

std::string TimeText(const std::tm& time, const char* format) {
    // A desktop toolkit sets the user's locale at start-up; the time line keeps the
    // 24-hour form of the "C" locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    char text[64];
    const std::size_t length = strftime_l(text, sizeof text, format, &time, cLocale);
    return std::string(text, length);
}

std::string LoadFailureMessage(const CardStore& store, const LoadFailure& failure) {
    if (failure.unreadable) {
        return FormatText(kFmtNothingWritten, *failure.unreadable);
    }
    struct stat kept {};
    const std::string backup = store.BackupPath();
    const bool keptAlready = lstat(backup.c_str(), &kept) == 0;
    return failure.Reason() + "\n" + FormatText(keptAlready ? kFmtKeptEarlier : kFmtKeptAs, backup);
}
