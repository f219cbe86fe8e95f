/*
 * Checks the typed network parameters and sends them to a card at its present address. Set runs
 * Check first, so the card is not contacted while an address text is bad, then opens the link,
 * sends and closes.
 */
#include "discovery/HardParamForm.h"

#include "link/CardModel.h"
#include "link/IpAddress.h"
#include "link/LedCard.h"
#include "link/PortUDP.h"

namespace {

std::string DefaultGateway(const std::string& ip) {
    const std::size_t dot = ip.rfind('.');
    return (dot == std::string::npos ? std::string() : ip.substr(0, dot)) + ".1";
}

}  // namespace

// Members are initialised in the order they are declared, so newIp and gateway have read currentIp
// before m_currentIp moves it away.
HardParamForm::HardParamForm(std::int32_t typeCode, std::string currentIp)
    : newIp(currentIp),
      gateway(DefaultGateway(currentIp)),
      m_typeCode(typeCode),
      m_currentIp(std::move(currentIp)) {}

std::optional<SetNetOutcome> HardParamForm::Check() const {
    if (!IpAddressBytes(newIp)) {
        return SetNetOutcome::BadIp;
    }
    if (!IpAddressBytes(subnetMask)) {
        return SetNetOutcome::BadMask;
    }
    if (!IpAddressBytes(gateway)) {
        return SetNetOutcome::BadGateway;
    }
    return std::nullopt;
}

SetNetOutcome HardParamForm::Set(CLedCard& card) const {
    if (const std::optional<SetNetOutcome> refused = Check()) {
        return *refused;
    }
    // Check has passed these same texts, so all three hold a value when dereferenced below.
    const auto ipBytes = IpAddressBytes(newIp);
    const auto maskBytes = IpAddressBytes(subnetMask);
    const auto gatewayBytes = IpAddressBytes(gateway);

    // Set before the link is opened, from the low 16 bits of the type code.
    card.m_expectedFamily = GetCardFamily(static_cast<std::uint16_t>(m_typeCode & 0xFFFF));
    if (!card.OpenNet(m_currentIp.c_str(), kCardUdpPort, true, true)) {
        card.Close();
        return SetNetOutcome::NoConnection;
    }
    NetParam parameters;
    parameters.ipAddress = *ipBytes;
    parameters.udpPort = static_cast<std::uint16_t>(port);
    parameters.subnetMask = *maskBytes;
    parameters.gateway = *gatewayBytes;
    parameters.cardAddress = 1;
    parameters.baudFlag = 1;
    const bool set = card.SetNetParam(parameters);
    card.Close();
    return set ? SetNetOutcome::Set : SetNetOutcome::NotSet;
}
