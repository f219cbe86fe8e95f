#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

// The envelope every transport uses:
//   AC AC AC AC | destination (LE16) | source (LE16) | length N (LE16) | 0A 00 |
//   payload (N) | CRC-16/MODBUS over offsets 4..11+N, high byte first | CA
constexpr int kFrameEnvelope = 15;
constexpr int kMaxPayload = 1033;
constexpr int kFrameBufferSize = kFrameEnvelope + kMaxPayload;  // 1048
constexpr std::uint16_t kPcAddress = 0x8000;
constexpr std::uint16_t kUdpCardAddress = 0xFFFE;

using FrameBuffer = std::array<std::uint8_t, kFrameBufferSize>;

// Fills the whole buffer with 0xCA, writes the frame from its start and returns
// the frame length N+15; returns 0 and builds nothing when data is null or the
// length is not in 1..1033.
int BuildFrame(FrameBuffer& buffer, const std::uint8_t* data, int length, std::uint16_t source,
               std::uint16_t destination);

// Checks a received frame that lies at the start of a zero-padded buffer, as the
// UDP reader does: the start marker (-12), the length field against the capacity
// and 1033 (-13), then the CRC (-14). Returns the payload length N on success; the
// payload is then at offset 12.
int CheckFrame(const FrameBuffer& buffer, int capacity);

constexpr int kPayloadOffset = 12;

using SteadyTime = std::chrono::steady_clock::time_point;

// Reads up to count bytes into the frame buffer at offset, as one timed read that ends
// at notAfter at the latest; the bytes read, or -1 when the read failed.
using TimedRead = std::function<int(int offset, int count, SteadyTime notAfter)>;

// Reads one frame from a serial line into the buffer, as the serial port does: skips
// bytes until two 0xAC have been followed by another byte, then reads the header, the
// payload, the CRC and the end marker, and checks the length against the capacity and
// 1033, the CRC and that the frame is for the PC. The search for the frame start ends
// one read time-out for one byte after start, however many bytes a chattering line
// sends meanwhile. Returns the payload length N, the payload then at offset 12, or a
// serial read code (LinkCodes.h).
int ReadSerialFrame(FrameBuffer& buffer, int capacity, const TimedRead& read, SteadyTime start);
