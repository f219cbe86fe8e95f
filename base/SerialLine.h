#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// A serial device, raw both ways at 8 data bits, no parity and one stop bit, used
// exclusively: a second open of it fails while this one is open (where the system
// lets a program say so). Reads and writes end by the line's time-outs: a read of
// count bytes after ReadTimeout(count), or 30 ms after the last byte that came; a
// write after 1000 ms plus 100 ms a byte.
class SerialLine {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    enum class OpenFailure {
        None,
        NoDevice,      // no such device
        NoPermission,  // the device may not be opened for reading and writing
        InUse,         // another program or port has the device open
        NotSerial,     // the device is no serial line
        LineSetup,     // the line settings were refused
    };

    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // The system's name of COM port number (1..1024).
    static std::string DeviceForNumber(int number);

    // Opens the device and sets up the line, both queues purged. When the device
    // opened but its set-up failed (LineSetup), the line stays open.
    OpenFailure Open(const std::string& device);
    bool IsOpen() const { return m_handle != kClosed; }
    // The rate, 8 data bits, no parity, one stop bit; the other settings stay as the
    // driver has them. False for a rate the line does not take.
    bool SetRate(int baud);
    // True when the line reported an error (framing, parity, overrun, break) since
    // the last call, which clears it.
    bool TakeLineErrors();
    void PurgeInput();
    void PurgeOutput();
    // Writes all count bytes; false when the line fails or stalls past the write
    // time-out.
    bool Write(const std::uint8_t* data, int count);
    // The read time-out of count bytes: 500 ms plus 5 ms a byte.
    static constexpr std::chrono::milliseconds ReadTimeout(int count) {
        return std::chrono::milliseconds(500 + 5 * count);
    }
    // Reads up to count bytes into data, within the read time-outs and, where the
    // system lets a read be cut short, not past notAfter: the bytes read, 0 when
    // notAfter had passed, or -1 when the line failed.
    int Read(std::uint8_t* data, int count, SteadyTime notAfter);
    void Close();

private:
    static constexpr std::intptr_t kClosed = -1;

    std::intptr_t m_handle = kClosed;  // a descriptor or a HANDLE
    long long m_lineErrors = 0;        // the error counters' sum when last read
};
