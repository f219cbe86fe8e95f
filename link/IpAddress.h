#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The dotted-quad check the card list and the dialogs apply to an address text.
bool IsValidIpAddress(std::string_view text);

// The four part values of a text that IsValidIpAddress accepts, first part first
// (010 gives 10; a fourth part "4.5" gives 4); nothing for a rejected text.
std::optional<std::array<std::uint8_t, 4>> IpAddressBytes(std::string_view text);

// Whether two texts name the same address, read as IpAddressBytes reads them: a
// leading zero is decimal, so 10.77.128.07 is 10.77.128.7. A rejected text names no
// address and is the same as none.
bool SameIpAddress(std::string_view a, std::string_view b);
