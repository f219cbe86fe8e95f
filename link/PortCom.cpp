/*
 * Carries command bodies over a serial line as frames, built and received in the one buffer of the
 * base class, so a read overwrites the request sent before it. Opening stores the card address
 * that later writes use as destination, then sets the rate. Writing first clears old input, so
 * that the next read finds the reply to this request.
 */
#include "link/PortCom.h"

#include <algorithm>

#include "link/LinkCodes.h"

namespace {

constexpr int kMaxComNumber = 1024;

// A value outside the enumeration ends as NoDevice, not None, so Open cannot take it for success.
CPortCom::OpenFailure FailureOf(SerialLine::OpenFailure failure) {
    switch (failure) {
        case SerialLine::OpenFailure::None:
            return CPortCom::OpenFailure::None;
        case SerialLine::OpenFailure::NoDevice:
            return CPortCom::OpenFailure::NoDevice;
        case SerialLine::OpenFailure::NoPermission:
            return CPortCom::OpenFailure::NoPermission;
        case SerialLine::OpenFailure::InUse:
            return CPortCom::OpenFailure::InUse;
        case SerialLine::OpenFailure::NotSerial:
            return CPortCom::OpenFailure::NotSerial;
        case SerialLine::OpenFailure::LineSetup:
            return CPortCom::OpenFailure::LineSetup;
    }
    return CPortCom::OpenFailure::NoDevice;
}

}  // namespace

CPortCom::~CPortCom() {
    Close();
}

std::string CPortCom::DeviceForNumber(int number) {
    return SerialLine::DeviceForNumber(number);
}

bool CPortCom::Open(int number, int baud, std::uint16_t cardAddress) {
    if (number < 1 || number > kMaxComNumber) {
        m_openFailure = OpenFailure::BadNumber;
        return false;
    }
    return Open(DeviceForNumber(number), baud, cardAddress);
}

bool CPortCom::Open(const std::string& device, int baud, std::uint16_t cardAddress) {
    // The device is held exclusively, so reopening the same one needs the earlier hold released
    // first.
    Close();
    m_openFailure = FailureOf(m_line.Open(device));
    if (m_openFailure != OpenFailure::None) {
        return false;
    }
    m_destination = cardAddress;
    if (!SetBaudRate(baud)) {
        m_openFailure = OpenFailure::LineSetup;
        return false;
    }
    return true;
}

bool CPortCom::SetBaudRate(int baud) {
    return IsOpen() && m_line.SetRate(baud);
}

bool CPortCom::Write(const std::uint8_t* data, int length) {
    if (!IsOpen()) {
        return false;
    }
    // Drops stale bytes, such as a late reply to an earlier request.
    m_line.PurgeInput();
    if (m_line.TakeLineErrors()) {
        m_line.PurgeOutput();
    }
    int frameLength = BuildFrame(data, length, kPcAddress, m_destination);
    if (frameLength == 0) {
        return false;
    }
    // Every serial frame has an even length: an odd one takes the 0xCA that follows.
    frameLength += frameLength % 2;
    // A one-byte body makes 16 bytes and goes out as it is; two bytes make 17 and go out as 18.
    // The largest frame, 1033 + 15 = 1048, is even, so the rounding stays within the buffer.
    return m_line.Write(m_frame.data(), frameLength);
}

int CPortCom::Read(std::uint8_t* buffer, int capacity) {
    if (!IsOpen() || buffer == nullptr) {
        return kSerialNotOpen;
    }
    if (m_line.TakeLineErrors()) {
        m_line.PurgeInput();
        return kSerialLineError;
    }
    const int length = ReadSerialFrame(
        m_frame, capacity,
        [this](int offset, int count, SteadyTime notAfter) {
            return m_line.Read(m_frame.data() + offset, count, notAfter);
        },
        std::chrono::steady_clock::now());
    if (length < 0) {
        return length;
    }
    // The length was checked against capacity, so the copy fits the caller's buffer.
    std::copy_n(m_frame.begin() + kPayloadOffset, length, buffer);
    return length;
}

void CPortCom::Close() {
    m_line.Close();
}
