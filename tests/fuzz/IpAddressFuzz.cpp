// The address check against the address bytes: they accept the same texts, the bytes
// printed back are accepted as the same bytes, and every strict dotted quad the
// system's parser takes is accepted with the system's bytes.
#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "link/IpAddress.h"
#include "tests/fuzz/Require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto bytes = IpAddressBytes(text);
    Require(IsValidIpAddress(text) == bytes.has_value(), "the check accepts what has bytes");
    if (bytes) {
        Require(text.find_first_not_of("0123456789.") == std::string::npos,
                "an accepted text is digits and dots");
        const std::string printed = std::to_string((*bytes)[0]) + "." +
                                    std::to_string((*bytes)[1]) + "." +
                                    std::to_string((*bytes)[2]) + "." + std::to_string((*bytes)[3]);
        Require(IsValidIpAddress(printed), "the printed bytes are accepted");
        Require(IpAddressBytes(printed) == bytes, "the printed bytes read back as themselves");
    }
    in_addr system{};
    if (text.find('\0') == std::string::npos && inet_pton(AF_INET, text.c_str(), &system) == 1) {
        Require(bytes.has_value(), "a dotted quad the system takes is accepted");
        Require(std::memcmp(bytes->data(), &system, 4) == 0, "with the system's bytes");
    }
    return 0;
}
