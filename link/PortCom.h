#pragma once

#include <cstdint>
#include <string>

#include "base/SerialLine.h"
#include "link/PortBase.h"

// Frames over a serial line (RS-232, or RS-485 with many cards on one pair), to one
// card by its card address. The device is used exclusively: a second open of it,
// from this process or another, fails while this one is open.
class CPortCom : public CPortBase {
public:
    // Why the last Open failed.
    enum class OpenFailure {
        None,
        BadNumber,     // COM number outside 1..1024
        NoDevice,      // no such device
        NoPermission,  // the device may not be opened for reading and writing
        InUse,         // another port has the device open
        NotSerial,     // the file is no terminal device
        LineSetup,     // the line settings or the rate were refused
    };

    CPortCom() = default;
    ~CPortCom() override;
    CPortCom(const CPortCom&) = delete;
    CPortCom& operator=(const CPortCom&) = delete;

    // COM number 1..1024 as the system names it: /dev/ttyS(n-1) on Linux, \\.\COMn
    // on Windows.
    static std::string DeviceForNumber(int number);

    // Opens COM number 1..1024; a number outside touches no device.
    bool Open(int number, int baud, std::uint16_t cardAddress);
    // Opens a device by its name, such as /dev/ttyUSB0. Raw mode, the rate, 8 data
    // bits, no parity, one stop bit; the other line settings stay as the driver has
    // them. When the device opened but its set-up failed, the port stays open.
    bool Open(const std::string& device, int baud, std::uint16_t cardAddress);
    OpenFailure LastOpenFailure() const { return m_openFailure; }

    // Changes the rate of an open port (and sets 8 data bits, no parity, one stop bit).
    bool SetBaudRate(int baud);

    int GetPortType() const override { return kPortSerial; }
    bool IsOpen() const override { return m_line.IsOpen(); }
    bool Write(const std::uint8_t* data, int length) override;
    int Read(std::uint8_t* buffer, int capacity) override;
    void Close() override;

private:
    SerialLine m_line;
    std::uint16_t m_destination = 0;  // the card address
    OpenFailure m_openFailure = OpenFailure::None;
};
