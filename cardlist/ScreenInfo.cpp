/*
 * Copies the address over a zeroed array, leaving a zero at its end.
 */
#include "cardlist/ScreenInfo.h"

#include <algorithm>

void ScreenInfo::SetIp(std::string_view text) {
    IpAddress.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), IpAddress.size() - 1), IpAddress.begin());
}
