#include "sim/SerialBus.h"

// Windows has no pseudo-terminals: a program's COM port could reach the simulator
// only through a driver's pair of virtual ports.
SerialBus::SerialBus(std::vector<SimCard> cards, RequestLog& log)
    : m_cards(std::move(cards)), m_log(log) {}

bool SerialBus::Open(std::string& error) {
    error = "--serial needs a pseudo-terminal, which Windows does not have";
    return false;
}

bool SerialBus::Run(int, std::optional<std::chrono::steady_clock::time_point>) {
    return false;
}
