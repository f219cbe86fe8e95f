/*
 * The fallbacks for implementations without a neighbour table, which therefore need override
 * neither method.
 */
#include "base/SocketApi.h"

bool SocketApi::Solicit(std::uint32_t) {
    return false;
}

std::vector<SocketApi::Neighbour> SocketApi::Neighbours(std::span<const std::uint32_t> addresses) {
    return std::vector<Neighbour>(addresses.size(), Neighbour::Unknown);
}
