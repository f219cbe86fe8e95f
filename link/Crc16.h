#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16/MODBUS register (reflected polynomial 0xA001, initial 0xFFFF, no final XOR).
// Frames carry it high byte first.
std::uint16_t CalcCrc16(const std::uint8_t* data, std::size_t count);
