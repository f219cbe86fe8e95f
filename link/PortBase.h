#pragma once

#include <cstdint>

#include "link/Frame.h"

// The transports, as GetPortType tells them.
constexpr int kPortSerial = 0;
constexpr int kPortUdp = 1;

// A port turns a command body into one framed message, sends it, and receives and
// checks the framed reply. Both transports share the frame buffer and its builder.
class CPortBase {
public:
    virtual ~CPortBase() = default;

    virtual int GetPortType() const = 0;  // kPortSerial or kPortUdp
    virtual bool IsOpen() const = 0;
    // Frames the payload and sends the whole frame; true only when all of it went out.
    virtual bool Write(const std::uint8_t* data, int length) = 0;
    // Waits for one frame, checks it and copies its payload; the payload length or a
    // negative code (LinkCodes.h).
    virtual int Read(std::uint8_t* buffer, int capacity) = 0;
    virtual void Close() = 0;

    int BuildFrame(const std::uint8_t* data, int length, std::uint16_t source,
                   std::uint16_t destination) {
        return ::BuildFrame(m_frame, data, length, source, destination);
    }

protected:
    FrameBuffer m_frame{};
};
