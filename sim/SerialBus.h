#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/FileDescriptor.h"
#include "sim/RequestLog.h"
#include "sim/SimCard.h"

// The serial front end of the simulated cards (AnswerRequest): a pseudo-terminal
// whose device side a program opens like a COM port. The cards share the line as on
// an RS-485 bus: each takes only the frames addressed to its card address, and only
// while the line runs at its rate (baud flag 0: 9600, any other: 57600), as the
// program set the line; at another rate a card hears noise and stays silent.
class SerialBus {
public:
    SerialBus(std::vector<SimCard> cards, RequestLog& log);
    SerialBus(const SerialBus&) = delete;
    SerialBus& operator=(const SerialBus&) = delete;

    // Opens the pseudo-terminal; false with a message on failure.
    bool Open(std::string& error);
    // The path of the device side, such as /dev/pts/3, once open.
    const std::string& DevicePath() const { return m_devicePath; }

    // Serves requests until stopFd becomes readable or the deadline passes. False on
    // a failure of the line.
    bool Run(int stopFd, std::optional<std::chrono::steady_clock::time_point> deadline);

private:
    // Answers every whole frame in m_pending and drops what cannot start one.
    void TakeFrames(std::int64_t arrivalUs);
    void Dispatch(const std::uint8_t* frame, int payloadLength, std::int64_t arrivalUs);
    void Send(const std::vector<std::uint8_t>& frame);

    std::vector<SimCard> m_cards;
    RequestLog& m_log;
    FileDescriptor m_controller;
    // The device side, held open so that the line stays up between two programs.
    FileDescriptor m_device;
    std::string m_devicePath;
    std::vector<std::uint8_t> m_pending;  // bytes received, not yet a whole frame
};
