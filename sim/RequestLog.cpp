#include "sim/RequestLog.h"

#include "link/Protocol.h"
#include "sim/SimCard.h"

namespace {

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

void RequestLog::Begin(std::int64_t arrivalUs, std::uint32_t card, bool broadcast) {
    std::fprintf(m_file, "{\"t\":%lld.%06lld,\"card\":\"%s\",\"broadcast\":%s",
                 static_cast<long long>(arrivalUs / 1000000),
                 static_cast<long long>(arrivalUs % 1000000), AddressText(card).c_str(),
                 broadcast ? "true" : "false");
}

void RequestLog::Request(std::int64_t arrivalUs, std::uint32_t card, bool broadcast,
                         const std::uint8_t* payload, int length) {
    if (m_file == nullptr) {
        return;
    }
    Begin(arrivalUs, card, broadcast);
    std::fprintf(m_file, ",\"cmd\":%d,\"payload\":\"", payload[0]);
    for (int i = 0; i < length; ++i) {
        std::fprintf(m_file, "%02x", payload[i]);
    }
    std::fputc('"', m_file);
    if (payload[0] == CMD_SET_TIME && length == kSetTimeBodySize && IsBcd(payload + 1, 8)) {
        std::fprintf(m_file, ",\"time\":\"%02d%02d-%02d-%02d %02d:%02d:%02d\",\"weekday\":%d",
                     FromBcd(payload[1]), FromBcd(payload[2]), FromBcd(payload[3]),
                     FromBcd(payload[4]), FromBcd(payload[5]), FromBcd(payload[6]),
                     FromBcd(payload[7]), FromBcd(payload[8]));
    }
    std::fputs("}\n", m_file);
    std::fflush(m_file);
}

void RequestLog::BadFrame(std::int64_t arrivalUs, std::uint32_t card, bool broadcast, long bytes) {
    if (m_file == nullptr) {
        return;
    }
    Begin(arrivalUs, card, broadcast);
    std::fprintf(m_file, ",\"cmd\":null,\"error\":\"bad frame\",\"bytes\":%ld}\n", bytes);
    std::fflush(m_file);
}
