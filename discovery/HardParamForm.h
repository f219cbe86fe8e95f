#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/PortUDP.h"

class CLedCard;

// What the Set button came to: the first address text that failed its check, no link
// to the card (the card object's LastFailure tells why), or whether the card took the
// parameters.
enum class SetNetOutcome { BadIp, BadMask, BadGateway, NoConnection, Set, NotSet };

// The fields of the network parameter dialog and what its Set button does, without
// the window: the card found at currentIp (with typeCode) gets the new address, mask
// and gateway.
class HardParamForm {
public:
    // Defaults: the new address is the current one, mask 255.255.255.0, gateway the
    // current address up to its last "." with ".1" (only ".1" without a "."), port 5005.
    HardParamForm(std::int32_t typeCode, std::string currentIp);

    // The first of the three address texts, in the order IP address, subnet mask,
    // gateway, that fails its check; nothing when all pass. It asks no card.
    std::optional<SetNetOutcome> Check() const;
    // Checks the three address texts, reaches the card at its current address with
    // the handshake and sends the parameters over the given card object, which it
    // closes again; NotSet when the card is of another family or refuses them. Blocks
    // while the card is reached; touches nothing but the form and the card object.
    SetNetOutcome Set(CLedCard& card) const;

    std::int32_t TypeCode() const { return m_typeCode; }
    const std::string& CurrentIp() const { return m_currentIp; }

    std::string newIp;
    std::string subnetMask = "255.255.255.0";
    std::string gateway;
    int port = kCardUdpPort;

private:
    std::int32_t m_typeCode;
    std::string m_currentIp;
};
