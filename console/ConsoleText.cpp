#include "console/ConsoleText.h"

#include <locale.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "cardlist/CardStore.h"
#include "res/StringTable.h"

std::string TimeText(const std::tm& time, const char* format) {
    // A desktop toolkit sets the user's locale at start-up; the time line keeps the
    // 24-hour form of the "C" locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    char text[64];
    const std::size_t length = strftime_l(text, sizeof text, format, &time, cLocale);
    return std::string(text, length);
}

std::string FormatResString(int id, ...) {
    const std::string format = LoadResString(id);
    std::va_list args;
    va_start(args, id);
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format.c_str(), measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format.c_str(), args);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    return text;
}

std::string LoadFailureMessage(const CardStore& store, const std::string& badAddress) {
    struct stat kept {};
    const std::string backup = store.BackupPath();
    const bool keptAlready = lstat(backup.c_str(), &kept) == 0;
    return FormatResString(574, badAddress.c_str()) + "\n" +
           FormatResString(keptAlready ? 621 : 620, backup.c_str());
}
