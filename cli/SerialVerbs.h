#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

struct CliContext;

// A DEVICE|COMn argument becomes the device path: COM1..COM1024 as the serial port
// numbers them (COM1 is /dev/ttyS0), any other text stays as it is.
extern const CLI::Validator kSerialDevice;

struct SerialHandshakeOptions {
    std::string device;
    std::uint16_t address = 1;
    int baud = 57600;
    bool fallback = false;
};

// handshake --serial: checks the link to the card at that card address, with one
// more try at the other rate when fallback is set.
int RunSerialHandshake(CliContext& context, const SerialHandshakeOptions& options);

// Adds "serial" to the correct verb: sets the clock of each card on the line in turn,
// one line per result.
void AddSerialCorrect(CLI::App& correct, CliContext& context);
