/*
 * Drives a terminal device as an exclusive, raw serial line with time-outs. Open locks the device,
 * takes its error counters as a baseline and switches it to raw mode; SetRate then sets speed and
 * framing on the open line. The descriptor is non-blocking, so Read and Write try the transfer
 * first and wait in poll, against a steady-clock deadline, when it makes no progress.
 * TakeLineErrors tells whether the counters changed since its previous call. Close, also run by
 * the destructor and at the start of Open, undoes the exclusive mode.
 */
#include "base/SerialLine.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest silence accepted after a received byte; a longer one ends the read with what has
// come.
constexpr int kInterByteMs = 30;
constexpr int kWritePerByteMs = 100;
constexpr int kWriteBaseMs = 1000;

// Leaves speed untouched and returns false for a rate outside the table, which makes SetRate fail.
bool SpeedOf(int baud, speed_t& speed) {
    static constexpr struct {
        int baud;
        speed_t speed;
    } kSpeeds[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto& entry : kSpeeds) {
        if (entry.baud == baud) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

SerialLine::OpenFailure FailureOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return SerialLine::OpenFailure::NoPermission;
        case EBUSY:
        // The non-blocking flock gives this when another open of the device holds the lock.
        case EWOULDBLOCK:
            return SerialLine::OpenFailure::InUse;
        default:
            return SerialLine::OpenFailure::NoDevice;
    }
}

// Milliseconds from now until the deadline, not below 0.
int MsUntil(Steady::time_point deadline) {
    // Rounded up, so 0.2 ms left gives 1: a result of 0 means the deadline has passed, and callers
    // can stop on it.
    const auto left = std::chrono::ceil<milliseconds>(deadline - Steady::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

}  // namespace

SerialLine::~SerialLine() {
    Close();
}

std::string SerialLine::DeviceForNumber(int number) {
    // COMn is /dev/ttyS(n-1), as Linux numbers its ports.
    return "/dev/ttyS" + std::to_string(number - 1);
}

SerialLine::OpenFailure SerialLine::Open(const std::string& device) {
    Close();
    // O_NOCTTY keeps the line from becoming the controlling terminal; O_NONBLOCK also keeps open
    // from waiting for a carrier.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return FailureOf(errno);
    }
    // TIOCEXCL stops other opens, except by a privileged process; the lock stops
    // every other port of this kind as well.
    termios line{};
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const OpenFailure failure = FailureOf(errno);
        close(fd);
        return failure;
    }
    if (tcgetattr(fd, &line) != 0) {
        close(fd);
        return OpenFailure::NotSerial;
    }
    m_handle = fd;
    ioctl(fd, TIOCEXCL);
    // Absorbs the errors counted before this open, so the next call reports only newer ones.
    TakeLineErrors();
    // Raw bytes both ways; the receiver on and the modem lines ignored, so that a
    // three-wire line works. Reads never block: every wait is a poll with a time-out.
    line.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    line.c_cflag |= CREAD | CLOCAL;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &line) != 0 || tcflush(fd, TCIOFLUSH) != 0) {
        return OpenFailure::LineSetup;
    }
    return OpenFailure::None;
}

bool SerialLine::SetRate(int baud) {
    speed_t speed = B0;
    termios line{};
    const int fd = static_cast<int>(m_handle);
    if (!IsOpen() || !SpeedOf(baud, speed) || tcgetattr(fd, &line) != 0) {
        return false;
    }
    // Eight data bits, no parity, one stop bit. The current settings were read first, so the raw
    // mode from Open is kept.
    line.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    line.c_cflag |= CS8;
    return cfsetispeed(&line, speed) == 0 && cfsetospeed(&line, speed) == 0 &&
           tcsetattr(fd, TCSANOW, &line) == 0;
}

bool SerialLine::TakeLineErrors() {
    serial_icounter_struct counts{};
    if (ioctl(static_cast<int>(m_handle), TIOCGICOUNT, &counts) != 0) {
        return false;  // a device without error counters, such as a pty
    }
    const long long errors = static_cast<long long>(counts.frame) + counts.parity + counts.overrun +
                             counts.brk + counts.buf_overrun;
    // A change of the sum is what counts: going from 7 to 9 returns true, and a second call at 9
    // returns false.
    const bool pending = errors != m_lineErrors;
    m_lineErrors = errors;
    return pending;
}

void SerialLine::PurgeInput() {
    tcflush(static_cast<int>(m_handle), TCIFLUSH);
}

void SerialLine::PurgeOutput() {
    tcflush(static_cast<int>(m_handle), TCOFLUSH);
}

bool SerialLine::Write(const std::uint8_t* data, int count) {
    const int fd = static_cast<int>(m_handle);
    // One deadline covers the whole write, and partial progress does not extend it: 10 bytes get
    // 1000 + 100 * 10 = 2000 ms.
    const auto deadline = Steady::now() + milliseconds(kWriteBaseMs + kWritePerByteMs * count);
    for (int sent = 0; sent < count;) {
        const ssize_t written = write(fd, data + sent, count - sent);
        if (written > 0) {
            sent += static_cast<int>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        const int left = MsUntil(deadline);
        if (left == 0) {
            return false;
        }
        pollfd writable{fd, POLLOUT, 0};
        const int ready = poll(&writable, 1, left);
        // An interrupted or timed-out poll falls through to another write attempt; the deadline
        // check above ends the loop.
        if ((ready < 0 && errno != EINTR) || (ready > 0 && (writable.revents & POLLOUT) == 0)) {
            return false;
        }
    }
    return true;
}

int SerialLine::Read(std::uint8_t* data, int count, SteadyTime notAfter) {
    const int fd = static_cast<int>(m_handle);
    const auto start = Steady::now();
    if (start >= notAfter) {
        return 0;  // bytes still queued wait for the next read
    }
    const auto total = std::min(start + ReadTimeout(count), notAfter);
    int got = 0;
    Steady::time_point lastByte{};
    while (got < count) {
        const ssize_t length = read(fd, data + got, count - got);
        if (length > 0) {
            got += static_cast<int>(length);
            lastByte = Steady::now();
            continue;
        }
        if (length < 0 && errno != EAGAIN && errno != EINTR) {
            return -1;
        }
        auto deadline = total;
        if (got > 0) {
            // With the last byte at 200 ms and the total limit at 210 ms, the deadline is 210, not
            // 230.
            deadline = std::min(deadline, lastByte + milliseconds(kInterByteMs));
        }
        const int left = MsUntil(deadline);
        if (left == 0) {
            // Running out of time is no error: the result may be less than count, even 0, while -1
            // stands for a failed line.
            break;
        }
        pollfd readable{fd, POLLIN, 0};
        const int ready = poll(&readable, 1, left);
        if (ready < 0 && errno != EINTR) {
            return -1;
        }
        if (ready > 0 && (readable.revents & POLLIN) == 0) {
            return -1;  // hung up or failed, with nothing left to read
        }
    }
    return got;
}

void SerialLine::Close() {
    if (IsOpen()) {
        const int fd = static_cast<int>(m_handle);
        // Unsent output is dropped so that close does not wait for it to drain.
        tcflush(fd, TCOFLUSH);
        // The exclusive mode belongs to the terminal, not to this descriptor.
        ioctl(fd, TIOCNXCL);
        close(fd);
        m_handle = kClosed;
    }
}
