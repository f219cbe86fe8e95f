/*
 * Carries requests and replies between a pseudo-terminal and the simulated cards. Run waits on the
 * controller side, appends what it reads to m_pending and has TakeFrames cut whole frames out of
 * it; Dispatch hands each to the cards that can hear it, and Send writes their replies back on the
 * same descriptor. Open must succeed before Run. It all runs in the caller's thread, so a reply
 * waiting for room holds up the reading too.
 */
#include "sim/SerialBus.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/Frame.h"
#include "sim/CardBehaviour.h"

namespace {

constexpr int kSendWaitMs = 100;
// A frame that stops arriving for this long is dropped, as a card's receiver does.
constexpr int kQuietMs = 100;
constexpr std::uint8_t kStart[4] = {0xAC, 0xAC, 0xAC, 0xAC};

// Wall-clock time rather than steady time, because the log gives Unix time. Widening the seconds
// first keeps the product in 64 bits: 1718000000 s becomes 1718000000000000 us.
std::int64_t NowUs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

SerialBus::SerialBus(std::vector<SimCard> cards, RequestLog& log)
    : m_cards(std::move(cards)), m_log(log) {}

bool SerialBus::Open(std::string& error) {
    termios raw{};
    // Raw mode passes frame bytes through unchanged: no echo, no line buffering, no newline
    // translation. The line starts at 9600, so cards with another baud flag stay silent until a
    // program sets 57600.
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    char name[128] = {};
    int controller = -1;
    int device = -1;
    if (openpty(&controller, &device, name, &raw, nullptr) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    m_controller = FileDescriptor(controller);
    m_device = FileDescriptor(device);
    // Non-blocking, so that a full line gives EAGAIN in Send, which then waits for a limited time
    // instead of hanging in write.
    fcntl(m_controller.Get(), F_SETFL, fcntl(m_controller.Get(), F_GETFL) | O_NONBLOCK);
    fcntl(m_controller.Get(), F_SETFD, FD_CLOEXEC);
    fcntl(m_device.Get(), F_SETFD, FD_CLOEXEC);
    m_devicePath = name;
    return true;
}

bool SerialBus::Run(int stopFd, std::optional<std::chrono::steady_clock::time_point> deadline) {
    while (true) {
        int timeoutMs = m_pending.empty() ? -1 : kQuietMs;
        if (deadline) {
            // Rounded up, so 0.4 ms left waits 1 ms instead of spinning with a timeout of 0. The
            // cap of 60000 below keeps the value within an int; the loop works out the rest again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return true;
            }
            const int untilDeadline = static_cast<int>(std::min<long long>(left.count(), 60000));
            timeoutMs = timeoutMs < 0 ? untilDeadline : std::min(timeoutMs, untilDeadline);
        }
        pollfd events[2] = {{stopFd, POLLIN, 0}, {m_controller.Get(), POLLIN, 0}};
        const int count = poll(events, 2, timeoutMs);
        if (count < 0 && errno != EINTR) {
            return false;
        }
        // Stopping comes before reading, so bytes that arrive together with the stop stay
        // unanswered. After EINTR both revents are still 0, and the loop waits again with
        // m_pending kept.
        if (events[0].revents != 0) {
            return true;
        }
        if (count == 0) {
            m_pending.clear();  // the line went quiet inside a frame
            continue;
        }
        if (events[1].revents == 0) {
            continue;
        }
        std::uint8_t chunk[4096];
        const ssize_t length = read(m_controller.Get(), chunk, sizeof chunk);
        if (length < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        if (length > 0) {
            m_pending.insert(m_pending.end(), chunk, chunk + length);
            TakeFrames(NowUs());
        }
    }
}

// Each pass either returns to wait for more bytes or removes at least one, so the loop ends.
// Frames completed by the same read share one arrival time.
void SerialBus::TakeFrames(std::int64_t arrivalUs) {
    FrameBuffer frame{};
    while (true) {
        const auto start = std::search(m_pending.begin(), m_pending.end(), kStart, kStart + 4);
        // Keep what may be the beginning of a start marker.
        const auto keepFrom = start != m_pending.end()
                                  ? start
                                  : m_pending.end() - std::min<std::ptrdiff_t>(3, m_pending.size());
        m_pending.erase(m_pending.begin(), keepFrom);
        if (m_pending.size() < static_cast<std::size_t>(kPayloadOffset)) {
            return;
        }
        // Low byte first: 0x2C 0x01 is 300.
        const int payloadLength = m_pending[8] | (m_pending[9] << 8);
        if (payloadLength == 0 || payloadLength > kMaxPayload) {
            // Dropping one byte, not the whole marker, finds a frame preceded by a stray 0xAC: of
            // five in a row the first four match one byte early, and the next pass lines up.
            m_pending.erase(m_pending.begin());
            continue;
        }
        const std::size_t frameLength = static_cast<std::size_t>(payloadLength) + kFrameEnvelope;
        if (m_pending.size() < frameLength) {
            return;
        }
        // The buffer is reused and CheckFrame gets no byte count, so the tail of a longer earlier
        // frame must not remain.
        frame.fill(0);
        std::copy_n(m_pending.begin(), frameLength, frame.begin());
        if (CheckFrame(frame, kMaxPayload) != payloadLength) {
            const std::uint16_t destination = static_cast<std::uint16_t>(frame[4] | frame[5] << 8);
            // Logged for the cards at the address the damaged frame names, whatever their rate;
            // with no such card it leaves no log line.
            for (const SimCard& card : m_cards) {
                if (card.cardAddress == destination) {
                    m_log.BadFrame(arrivalUs, card.ip, false, static_cast<long>(frameLength));
                }
            }
            m_pending.erase(m_pending.begin());
            continue;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + frameLength);
        Dispatch(frame.data(), payloadLength, arrivalUs);
    }
}

void SerialBus::Dispatch(const std::uint8_t* frame, int payloadLength, std::int64_t arrivalUs) {
    // Both sides of a pseudo-terminal share one set of settings, so the controller shows the rate
    // the program chose on the device side. It is read when the frame is handled, not when its
    // bytes were sent.
    termios line{};
    if (tcgetattr(m_controller.Get(), &line) != 0) {
        return;
    }
    const speed_t rate = cfgetospeed(&line);
    const std::uint16_t destination = static_cast<std::uint16_t>(frame[4] | frame[5] << 8);
    for (SimCard& card : m_cards) {
        const speed_t cardRate = card.baudFlag == 0 ? B9600 : B57600;
        if (card.cardAddress != destination || cardRate != rate) {
            continue;
        }
        m_log.Request(arrivalUs, card.ip, false, frame + kPayloadOffset, payloadLength);
        const std::vector<std::uint8_t> reply =
            AnswerRequest(card, frame + kPayloadOffset, payloadLength, false);
        if (!reply.empty()) {
            Send(reply);
        }
    }
}

void SerialBus::Send(const std::vector<std::uint8_t>& frame) {
    // A write may take only part of the frame, so the loop goes on from the first unsent byte. The
    // time limit applies to each wait, not to the whole frame.
    for (std::size_t sent = 0; sent < frame.size();) {
        const ssize_t written = write(m_controller.Get(), frame.data() + sent, frame.size() - sent);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
            continue;
        }
        pollfd writable{m_controller.Get(), POLLOUT, 0};
        if ((written < 0 && errno != EAGAIN && errno != EINTR) ||
            poll(&writable, 1, kSendWaitMs) != 1) {
            return;  // nobody reads the line: the reply is lost, as on a real bus
        }
    }
}
