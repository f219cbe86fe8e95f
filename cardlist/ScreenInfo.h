#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One configured card.
struct ScreenInfo {
    std::int32_t CardType = 0;           // family code (21 .. 33); 1 when the file gives none
    std::int32_t CommunicationMode = 0;  // 0 serial, 1 network, 2 USB disk
    std::int32_t SerialInterface = 0;    // 0 RS232, 1 RS485 (memory only)
    std::int32_t SerialPortNumber = 0;
    std::int32_t BaudIndex = 0;  // 0 9600, 1 57600 (memory only)
    std::int32_t NetPort = 0;
    std::array<char, 16> IpAddress{};  // dotted text, zero-ended, at most 15 characters
    // What people call the card (the section's key Name, CardName.h); empty for none.
    // It says nothing of which card the record is.
    std::string Name;

    std::string Ip() const { return std::string(IpAddress.data()); }
    // Stores at most the first 15 characters of the text.
    void SetIp(std::string_view text);
};
