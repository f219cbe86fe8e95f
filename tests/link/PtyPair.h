#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal pair: the test plays the card on the controller side, the port
// under test opens the device side by its path. Both sides are raw.
class PtyPair {
public:
    PtyPair() {
        termios raw{};
        cfmakeraw(&raw);
        int device = -1;
        char name[128] = {};
        if (openpty(&m_controller, &device, name, &raw, nullptr) == 0) {
            m_path = name;
            close(device);
            fcntl(m_controller, F_SETFL, fcntl(m_controller, F_GETFL) | O_NONBLOCK);
        }
    }
    ~PtyPair() {
        if (m_controller >= 0) {
            close(m_controller);
        }
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& Path() const { return m_path; }
    int Controller() const { return m_controller; }

    void Send(const std::vector<std::uint8_t>& bytes) const {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = write(m_controller, bytes.data() + sent, bytes.size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else {
                pollfd writable{m_controller, POLLOUT, 0};
                poll(&writable, 1, 100);
            }
        }
    }

    // What the port sent: every byte that arrives until the line stays quiet for quietMs.
    std::vector<std::uint8_t> Receive(int quietMs = 200) const {
        std::vector<std::uint8_t> bytes;
        pollfd readable{m_controller, POLLIN, 0};
        while (poll(&readable, 1, quietMs) == 1 && (readable.revents & POLLIN) != 0) {
            std::uint8_t chunk[256];
            const ssize_t n = read(m_controller, chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return bytes;
    }

private:
    int m_controller = -1;
    std::string m_path;
};
