#pragma once

#include <cstdint>
#include <cstdio>
#include <nlohmann/json_fwd.hpp>
#include <string>

// One JSON line per request a card received, written and flushed at once so that
// a reader can follow the file live:
//   {"t":1718000000.123456,"card":"10.78.0.1","broadcast":false,"cmd":7,
//    "payload":"072024051713450906","time":"2024-05-17 13:45:09","weekday":6,
//    "error_ms":-3.250}
// "time", "weekday" and "error_ms" appear for a well-formed set-time body only;
// "error_ms" is the decoded time, as local time of this host, less the arrival time. A datagram
// that is no valid frame gives "cmd":null, "error":"bad frame" and its size in "bytes".
class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Opens (truncates) the file; false when it cannot be written.
    bool Open(const std::string& path);

    // arrivalUs: Unix time in microseconds. payload: the frame's payload.
    void Request(std::int64_t arrivalUs, std::uint32_t card, bool broadcast,
                 const std::uint8_t* payload, int length);
    void BadFrame(std::int64_t arrivalUs, std::uint32_t card, bool broadcast, long bytes);

private:
    void Write(const nlohmann::ordered_json& entry);

    std::FILE* m_file = nullptr;
};
