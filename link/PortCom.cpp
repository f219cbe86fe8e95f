/*
 * Exchanges frames with one card over a Linux terminal device, on a non-blocking descriptor whose
 * waits are polls against steady-clock deadlines. Open locks and configures the device and leaves
 * the rate to SetBaudRate. Write builds its frame in m_frame, and Read has ReadSerialFrame fill
 * that same buffer through ReadTimed, so each overwrites what the other left there. Write also
 * discards unread input, so a reply must be read before the next request goes out. Open, Write and
 * Read share m_lineErrors, the driver's error total at the last look.
 */
#include "link/PortCom.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "link/LinkCodes.h"

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMaxComNumber = 1024;
constexpr int kInterByteMs = 30;
constexpr int kWritePerByteMs = 100;
constexpr int kWriteBaseMs = 1000;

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

// EBUSY is what open gives for a terminal in exclusive mode, EWOULDBLOCK what flock gives for a
// lock held elsewhere.
CPortCom::OpenFailure FailureOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return CPortCom::OpenFailure::NoPermission;
        case EBUSY:
        case EWOULDBLOCK:
            return CPortCom::OpenFailure::InUse;
        default:
            return CPortCom::OpenFailure::NoDevice;
    }
}

// Milliseconds from now until the deadline, not below 0.
int MsUntil(Steady::time_point deadline) {
    // Rounds up, so 0.4 ms left gives 1: callers take 0 as expired, and rounding down would end
    // their waits early.
    const auto left = std::chrono::ceil<milliseconds>(deadline - Steady::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

}  // namespace

CPortCom::~CPortCom() {
    Close();
}

std::string CPortCom::DeviceForNumber(int number) {
    return "/dev/ttyS" + std::to_string(number - 1);
}

bool CPortCom::Open(int number, int baud, std::uint16_t cardAddress) {
    if (number < 1 || number > kMaxComNumber) {
        m_openFailure = OpenFailure::BadNumber;
        return false;
    }
    return Open(DeviceForNumber(number), baud, cardAddress);
}

bool CPortCom::Open(const std::string& device, int baud, std::uint16_t cardAddress) {
    Close();
    m_openFailure = OpenFailure::None;
    FileDescriptor fd(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        m_openFailure = FailureOf(errno);
        return false;
    }
    // TIOCEXCL stops other opens, except by a privileged process; the lock stops
    // every other port of this kind as well.
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        m_openFailure = FailureOf(errno);
        return false;
    }
    termios line{};
    if (tcgetattr(fd.Get(), &line) != 0) {
        m_openFailure = OpenFailure::NotSerial;
        return false;
    }
    // The failures above return before m_fd takes the descriptor; those below leave the port open.
    // TakeLineErrors reads m_fd, so it has to follow this move.
    m_fd = std::move(fd);
    ioctl(m_fd.Get(), TIOCEXCL);
    // Stores the present error total, so that errors from before this opening do not fail the
    // first Read.
    TakeLineErrors();
    // Raw bytes both ways; the receiver on and the modem lines ignored, so that a
    // three-wire line works. Reads never block: every wait is a poll with a time-out.
    line.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    line.c_cflag |= CREAD | CLOCAL;
    // With both at 0 a read with nothing queued returns at once; ReadTimed takes a result of 0 and
    // EAGAIN alike as nothing yet.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (tcsetattr(m_fd.Get(), TCSANOW, &line) != 0 || tcflush(m_fd.Get(), TCIOFLUSH) != 0) {
        m_openFailure = OpenFailure::LineSetup;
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
    speed_t speed = B0;
    termios line{};
    // A rate missing from the table, such as 14400, is refused before any line setting changes.
    if (!IsOpen() || !SpeedOf(baud, speed) || tcgetattr(m_fd.Get(), &line) != 0) {
        return false;
    }
    line.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    line.c_cflag |= CS8;
    return cfsetispeed(&line, speed) == 0 && cfsetospeed(&line, speed) == 0 &&
           tcsetattr(m_fd.Get(), TCSANOW, &line) == 0;
}

bool CPortCom::TakeLineErrors() {
    serial_icounter_struct counts{};
    if (ioctl(m_fd.Get(), TIOCGICOUNT, &counts) != 0) {
        return false;
    }
    // The driver's counters are running totals, so only a change means new errors: a move from 3
    // to 5 gives true once, then false while it stays 5. The first cast makes the whole sum long
    // long, beyond the reach of int overflow.
    const long long errors = static_cast<long long>(counts.frame) + counts.parity + counts.overrun +
                             counts.brk + counts.buf_overrun;
    const bool pending = errors != m_lineErrors;
    m_lineErrors = errors;
    return pending;
}

bool CPortCom::Write(const std::uint8_t* data, int length) {
    if (!IsOpen()) {
        return false;
    }
    // Drops stale bytes, such as a late reply to an earlier request.
    tcflush(m_fd.Get(), TCIFLUSH);
    // Errors up to here are used up by this call, so the Read that follows reports only those that
    // came after it.
    if (TakeLineErrors()) {
        tcflush(m_fd.Get(), TCOFLUSH);
    }
    int frameLength = BuildFrame(data, length, kPcAddress, m_destination);
    if (frameLength == 0) {
        return false;
    }
    // Every serial frame has an even length: an odd one takes the 0xCA that follows.
    frameLength += frameLength % 2;
    // A 2-byte payload makes a 17-byte frame, sent as 18, and gets 1000 + 1800 = 2800 ms. The
    // longest frame, 1048 bytes, is already even, so the padding stays inside m_frame.
    const auto deadline =
        Steady::now() + milliseconds(kWriteBaseMs + kWritePerByteMs * frameLength);
    for (int sent = 0; sent < frameLength;) {
        const ssize_t written = write(m_fd.Get(), m_frame.data() + sent, frameLength - sent);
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
        pollfd writable{m_fd.Get(), POLLOUT, 0};
        const int ready = poll(&writable, 1, left);
        // Poll can report an error or hang-up unasked; without this test the loop would spin on it
        // until the deadline. An interrupted poll just goes round again.
        if ((ready < 0 && errno != EINTR) || (ready > 0 && (writable.revents & POLLOUT) == 0)) {
            return false;
        }
    }
    return true;
}

int CPortCom::ReadTimed(int offset, int count, SteadyTime notAfter) {
    const auto start = Steady::now();
    if (start >= notAfter) {
        return 0;  // bytes still queued wait for the next read
    }
    const auto total = std::min(start + SerialReadTimeout(count), notAfter);
    int got = 0;
    Steady::time_point lastByte{};
    while (got < count) {
        const ssize_t length = read(m_fd.Get(), m_frame.data() + offset + got, count - got);
        if (length > 0) {
            got += static_cast<int>(length);
            lastByte = Steady::now();
            continue;
        }
        if (length < 0 && errno != EAGAIN && errno != EINTR) {
            return -1;
        }
        // Once a byte has come, 30 ms of silence ends the read: with 3 of 7 bytes in, the last at
        // 100 ms, it stops at 130 ms instead of 535. Later bytes move this limit but not the
        // total.
        auto deadline = total;
        if (got > 0) {
            deadline = std::min(deadline, lastByte + milliseconds(kInterByteMs));
        }
        const int left = MsUntil(deadline);
        if (left == 0) {
            break;
        }
        pollfd readable{m_fd.Get(), POLLIN, 0};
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

int CPortCom::Read(std::uint8_t* buffer, int capacity) {
    if (!IsOpen() || buffer == nullptr) {
        return kSerialNotOpen;
    }
    if (TakeLineErrors()) {
        tcflush(m_fd.Get(), TCIFLUSH);
        return kSerialLineError;
    }
    // The length is checked against capacity in there, so the copy below fits the caller's buffer.
    const int length = ReadSerialFrame(
        m_frame, capacity,
        [this](int offset, int count, SteadyTime notAfter) {
            return ReadTimed(offset, count, notAfter);
        },
        Steady::now());
    if (length < 0) {
        return length;
    }
    std::copy_n(m_frame.begin() + kPayloadOffset, length, buffer);
    return length;
}

void CPortCom::Close() {
    // Makes a repeated Close harmless, as Open and the destructor both call it. Unsent output is
    // dropped first, since closing a terminal can wait for it to drain.
    if (IsOpen()) {
        tcflush(m_fd.Get(), TCOFLUSH);
        // The exclusive mode belongs to the terminal, not to this descriptor.
        ioctl(m_fd.Get(), TIOCNXCL);
        m_fd.Reset();
    }
}
