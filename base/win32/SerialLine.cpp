/*
 * Drives a serial port through blocking calls bounded by time-outs. Open claims the port for this
 * program alone and sets the time-outs; SetRate then fixes speed and framing, and Write and Read
 * move bytes over the handle in m_handle until Close, the destructor or a further Open gives it
 * up. Line errors stay with the driver until TakeLineErrors fetches and clears them.
 */
#include "base/SerialLine.h"

#include <windows.h>

namespace {

constexpr DWORD kQueueBytes = 4096;

HANDLE HandleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

SerialLine::~SerialLine() {
    Close();
}

std::string SerialLine::DeviceForNumber(int number) {
    // The device namespace's name, which also reaches COM10 and above.
    return "\\\\.\\COM" + std::to_string(number);
}

SerialLine::OpenFailure SerialLine::Open(const std::string& device) {
    Close();
    // Exclusive (no sharing), blocking transfers that end by the time-outs below.
    const HANDLE handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
            case ERROR_ACCESS_DENIED:  // what Windows says of a port another has open
            case ERROR_SHARING_VIOLATION:
                return OpenFailure::InUse;
            default:
                return OpenFailure::NoDevice;
        }
    }
    DCB line{};
    line.DCBlength = sizeof line;
    if (!GetCommState(handle, &line)) {
        CloseHandle(handle);
        return OpenFailure::NotSerial;
    }
    // Owned from here on: after a LineSetup failure the handle stays open until Close, the next
    // Open or the destructor.
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    COMMTIMEOUTS timeouts{};
    if (!SetupComm(handle, kQueueBytes, kQueueBytes) || !GetCommTimeouts(handle, &timeouts)) {
        return OpenFailure::LineSetup;
    }
    // In milliseconds. A read of 100 bytes ends after at most 5 * 100 + 500 = 1000, or sooner once
    // 30 pass between two bytes; a write of 10 bytes gets 100 * 10 + 1000 = 2000.
    timeouts.ReadIntervalTimeout = 30;
    timeouts.ReadTotalTimeoutMultiplier = 5;
    timeouts.ReadTotalTimeoutConstant = 500;
    timeouts.WriteTotalTimeoutMultiplier = 100;
    timeouts.WriteTotalTimeoutConstant = 1000;
    if (!SetCommTimeouts(handle, &timeouts) ||
        !PurgeComm(handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) {
        return OpenFailure::LineSetup;
    }
    // Errors from before this opening are dropped, so that they are not laid to the first
    // transfer.
    TakeLineErrors();
    return OpenFailure::None;
}

bool SerialLine::SetRate(int baud) {
    DCB line{};
    line.DCBlength = sizeof line;
    if (!IsOpen() || baud <= 0 || !GetCommState(HandleOf(m_handle), &line)) {
        return false;
    }
    // The other fields keep what GetCommState read, flow control among them.
    line.BaudRate = static_cast<DWORD>(baud);
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    return SetCommState(HandleOf(m_handle), &line) != 0;
}

bool SerialLine::TakeLineErrors() {
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(HandleOf(m_handle), &errors, &status) && errors != 0;
}

void SerialLine::PurgeInput() {
    PurgeComm(HandleOf(m_handle), PURGE_RXABORT | PURGE_RXCLEAR);
}

void SerialLine::PurgeOutput() {
    PurgeComm(HandleOf(m_handle), PURGE_TXABORT | PURGE_TXCLEAR);
}

bool SerialLine::Write(const std::uint8_t* data, int count) {
    for (int sent = 0; sent < count;) {
        DWORD written = 0;
        if (!WriteFile(HandleOf(m_handle), data + sent, static_cast<DWORD>(count - sent), &written,
                       nullptr) ||
            written == 0) {
            return false;  // failed, or no byte went within the write time-out
        }
        // A call may take only part of the bytes; the next round sends the rest with a time-out of
        // its own.
        sent += static_cast<int>(written);
    }
    return true;
}

int SerialLine::Read(std::uint8_t* data, int count, SteadyTime notAfter) {
    // The time-outs are the line's, set once at opening; notAfter only stops a read
    // that would start after it.
    if (std::chrono::steady_clock::now() >= notAfter) {
        return 0;
    }
    DWORD got = 0;
    if (!::ReadFile(HandleOf(m_handle), data, static_cast<DWORD>(count), &got, nullptr)) {
        return -1;
    }
    // May be less than count, and is 0 when the time-out passed with nothing read; a failed call
    // gives -1 instead.
    return static_cast<int>(got);
}

void SerialLine::Close() {
    if (IsOpen()) {
        PurgeOutput();
        CloseHandle(HandleOf(m_handle));
        m_handle = kClosed;
    }
}
