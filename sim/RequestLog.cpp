#include "sim/RequestLog.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "base/Ipv4Text.h"
#include "link/Protocol.h"
#include "sim/SimCard.h"

namespace {

using Json = nlohmann::ordered_json;

// 0x45 gives 4 * 10 + 5 = 45. Holds only for bytes that IsBcd accepts: 0x1A would give 20.
int FromBcd(std::uint8_t byte) {
    return (byte >> 4) * 10 + (byte & 0x0F);
}

bool IsBcd(const std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        if ((bytes[i] >> 4) > 9 || (bytes[i] & 0x0F) > 9) {
            return false;
        }
    }
    return true;
}

Json Entry(std::int64_t arrivalUs, std::uint32_t card, bool broadcast) {
    return {{"t", static_cast<double>(arrivalUs) / 1e6},
            {"card", Ipv4Text(card)},
            {"broadcast", broadcast}};
}

}  // namespace

RequestLog::~RequestLog() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool RequestLog::Open(const std::string& path) {
    m_file = std::fopen(path.c_str(), "w");
    return m_file != nullptr;
}

void RequestLog::Write(const nlohmann::ordered_json& entry) {
    // dump without an indent puts no line break inside an entry, which keeps it to one line.
    const std::string line = entry.dump() + "\n";
    std::fputs(line.c_str(), m_file);
    std::fflush(m_file);
}

void RequestLog::Request(std::int64_t arrivalUs, std::uint32_t card, bool broadcast,
                         const std::uint8_t* payload, int length) {
    if (m_file == nullptr) {
        return;
    }
    Json entry = Entry(arrivalUs, card, broadcast);
    // The payload must hold at least the command byte.
    entry["cmd"] = payload[0];
    std::string hex;
    for (int i = 0; i < length; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", payload[i]);
        hex += digits;
    }
    entry["payload"] = hex;
    // Eight BCD bytes follow the command: century, year, month, day, hour, minute, second,
    // weekday. If one is not BCD or the length differs, the entry has the hex payload alone.
    if (payload[0] == CMD_SET_TIME && length == kSetTimeBodySize && IsBcd(payload + 1, 8)) {
        char time[32];
        std::snprintf(time, sizeof time, "%02d%02d-%02d-%02d %02d:%02d:%02d", FromBcd(payload[1]),
                      FromBcd(payload[2]), FromBcd(payload[3]), FromBcd(payload[4]),
                      FromBcd(payload[5]), FromBcd(payload[6]), FromBcd(payload[7]));
        entry["time"] = time;
        entry["weekday"] = FromBcd(payload[8]);
        // How far the card's clock is set from the PC's: the decoded second, read as
        // this host's local time, less the arrival time. The PC sits on the same host.
        std::tm decoded{};
        // tm counts years from 1900 and months from 0: 20 and 24 give 2024 - 1900 = 124, and May
        // becomes 4.
        decoded.tm_year = FromBcd(payload[1]) * 100 + FromBcd(payload[2]) - 1900;
        decoded.tm_mon = FromBcd(payload[3]) - 1;
        decoded.tm_mday = FromBcd(payload[4]);
        decoded.tm_hour = FromBcd(payload[5]);
        decoded.tm_min = FromBcd(payload[6]);
        decoded.tm_sec = FromBcd(payload[7]);
        // Lets mktime find out whether summer time applies on that date.
        decoded.tm_isdst = -1;
        // A result of -1 means the time cannot be expressed, and error_ms is left out.
        if (const std::time_t seconds = std::mktime(&decoded); seconds != -1) {
            entry["error_ms"] =
                static_cast<double>(std::int64_t{seconds} * 1000000 - arrivalUs) / 1e3;
        }
    }
    Write(entry);
}

void RequestLog::BadFrame(std::int64_t arrivalUs, std::uint32_t card, bool broadcast, long bytes) {
    if (m_file == nullptr) {
        return;
    }
    Json entry = Entry(arrivalUs, card, broadcast);
    entry["cmd"] = nullptr;
    entry["error"] = "bad frame";
    entry["bytes"] = bytes;
    Write(entry);
}
