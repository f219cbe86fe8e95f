#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CliContext;

// The device of a DEVICE|COMn argument: COM1..COM1024 as the serial port numbers
// them (COM1 is /dev/ttyS0), any other text as a device path. Nothing for a COM
// number outside 1..1024.
std::optional<std::string> SerialDevice(const std::string& text);

// handshake --serial: checks the link to the card at that card address, with one
// more try at the other rate when fallback is set.
int RunSerialHandshake(CliContext& context, const std::string& device, std::uint16_t address,
                       int baud, bool fallback);

// correct serial: sets the clock of each card on the line in turn, one line per
// result; kExitCardsFailed when any failed.
int RunSerialCorrect(CliContext& context, const std::string& device,
                     const std::vector<std::uint16_t>& addresses, int baud);
