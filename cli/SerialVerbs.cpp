/*
 * Carries out the verbs for cards on a serial line: searching a span of card addresses, setting
 * the clocks of listed cards and checking one link. Each verb returns the process's exit code. A
 * device that cannot be opened ends the verb through DeviceProblem, which prints the reason and
 * picks the code, while a card that does not answer leaves the other addresses to be tried.
 * Results go to the context's out stream, progress and errors to its err stream.
 */
#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/CliContext.h"
#include "cli/TextTable.h"
#include "cli/Verbs.h"
#include "discovery/CardTypeText.h"
#include "link/CardTime.h"
#include "link/LedCard.h"
#include "link/PortCom.h"
#include "link/Protocol.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

using Failure = CPortCom::OpenFailure;

// One line on standard error for a device that could not be opened, and its exit code.
int DeviceProblem(CliContext& context, const std::string& device, Failure failure) {
    context.err << "lumochron-cli: ";
    switch (failure) {
        case Failure::NoPermission:
            context.err << FormatText(kFmtSerialNoPermission, device) << "\n";
            return kExitNoPermission;
        case Failure::InUse:
            context.err << FormatText(kFmtSerialInUse, device) << "\n";
            return kExitDeviceInUse;
        case Failure::NotSerial:
            context.err << FormatText(kFmtNotSerial, device) << "\n";
            return kExitNoDevice;
        case Failure::LineSetup:
            context.err << FormatText(kFmtLineNotSetUp, device) << "\n";
            return kExitFailure;
        // The failures not named above share the exit code of NotSerial but have a text of their
        // own.
        default:
            context.err << FormatText(kFmtNoSerialDevice, device) << "\n";
            return kExitNoDevice;
    }
}

// "FIRST-LAST" or "N" of card addresses 1 to 65535, first <= last.
std::optional<std::pair<int, int>> CardAddressSpan(const std::string& text) {
    // The text is split at its first dash: "1-2-3" leaves "2-3" as the last address, which the
    // check for digits refuses.
    const std::size_t dash = text.find('-');
    const auto number = [](const std::string& digits) -> std::optional<int> {
        // Five digits at most keep std::stoi from overflowing: 99999 fits an int and is then
        // refused by the range. The check for digits keeps out the signs and spaces that stoi
        // would accept.
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        const int value = std::stoi(digits);
        return value >= 1 && value <= 65535 ? std::optional(value) : std::nullopt;
    };
    // Without a dash, substr takes the whole text and last repeats first, so "12" gives 12 to 12.
    // "5-" leaves an empty second number and is refused.
    const std::optional<int> first = number(text.substr(0, dash));
    const std::optional<int> last =
        dash == std::string::npos ? first : number(text.substr(dash + 1));
    if (!first || !last || *first > *last) {
        return std::nullopt;
    }
    return std::pair(*first, *last);
}

}  // namespace

int RunSerialFind(CliContext& context, const FindOptions& options) {
    const std::optional<std::pair<int, int>> span = CardAddressSpan(options.serialAddresses);
    if (!span) {
        return UsageError(context, FormatText(kFmtNotCardAddresses, options.serialAddresses));
    }
    nlohmann::ordered_json found = nlohmann::ordered_json::array();
    std::vector<std::vector<std::string>> table = {
        {LoadResString(kTitleCardAddress), LoadResString(kTitleBaud), LoadResString(kTitleType),
         LoadResString(kTitleIpAddress)}};
    // The progress line is rewritten in place with a carriage return, which makes sense only on a
    // terminal.
    const bool progress = context.errIsTerminal && !options.json;
    // Both ends count: 1 to 10 gives 10 addresses.
    const int total = span->second - span->first + 1;
    // The counter is an int because a 16-bit one would wrap from 65535 to 0 and never pass a span
    // that ends at 65535.
    for (int address = span->first; address <= span->second; ++address) {
        if (progress) {
            context.err << "\r"
                        << FormatText(kFmtSerialProgress, address - span->first, total,
                                      static_cast<int>(found.size()))
                        << std::flush;
        }
        // The break at the end of the body leaves after the first rate that connects, so an
        // address is listed once at most.
        for (const int baud : {57600, 9600}) {
            // One handshake a rate: a silent address costs half a second at each.
            CLedCard card;
            card.m_attempts = 1;
            const auto cardAddress = static_cast<std::uint16_t>(address);
            if (!card.OpenCom(options.serialDevice, baud, cardAddress)) {
                // OpenCom fails for two reasons. A device failure would meet every further address
                // too, so it ends the search, without printing the cards found so far; with None
                // only this address was silent at this rate, and the next rate is tried.
                if (card.ComOpenFailure() != Failure::None) {
                    if (progress) {
                        context.err << "\n";
                    }
                    return DeviceProblem(context, options.serialDevice, card.ComOpenFailure());
                }
                continue;
            }
            // This card has taken the handshake, so its query may be tried more often than a
            // silent address.
            card.m_attempts = 3;
            const std::uint8_t query = CMD_QUERY;
            std::uint8_t reply[kQueryReplySize] = {};
            const int length = card.Transact(&query, 1, reply, sizeof reply);
            CardNetInfo info;
            // A usable reply repeats the command and has a zero second byte; the network data
            // starts at byte 2. The minimum length also keeps length - 2 from going negative
            // before the cast to size_t.
            const bool answered = length >= 2 && reply[0] == CMD_QUERY && reply[1] == 0;
            if (answered) {
                std::memcpy(
                    info.bytes.data(), reply + 2,
                    std::min<std::size_t>(info.bytes.size(), static_cast<std::size_t>(length - 2)));
            }
            const auto ip = info.IpAddress();
            const std::string ipText =
                answered ? std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." +
                               std::to_string(ip[2]) + "." + std::to_string(ip[3])
                         : std::string();
            const std::string type = answered ? DescribeCardType(info.TypeCode()) : std::string();
            // A card that connected but gave no usable reply is still listed, with null type and
            // address in the JSON and empty cells in the table.
            found.push_back({{"cardAddress", address},
                             {"baud", baud},
                             {"type", answered ? nlohmann::ordered_json(info.TypeCode())
                                               : nlohmann::ordered_json(nullptr)},
                             {"description", type},
                             {"ip", answered ? nlohmann::ordered_json(ipText)
                                             : nlohmann::ordered_json(nullptr)}});
            table.push_back({std::to_string(address), std::to_string(baud), type, ipText});
            break;
        }
    }
    if (progress) {
        context.err << "\r"
                    << FormatText(kFmtSerialProgress, total, total, static_cast<int>(found.size()))
                    << "\n";
    }
    // With nothing found the out stream stays empty, for JSON too; the exit code tells the caller.
    if (found.empty()) {
        context.err << LoadResString(kMsgNoCardFound) << "\n";
        return kExitNoCard;
    }
    if (options.json) {
        context.out << found.dump(2) << "\n";
    } else {
        PrintTable(context.out, table);
    }
    return kExitOk;
}

int RunSerialCorrect(CliContext& context, const SerialCorrectOptions& options) {
    bool anyFailed = false;
    for (const std::uint16_t address : options.addresses) {
        // A port speaks to one card address: it is opened again for each card.
        CPortCom port;
        // A device failure ends the verb at once: the lines already printed stand, and the
        // remaining addresses are not tried.
        if (!port.Open(options.device, options.baud, address)) {
            return DeviceProblem(context, options.device, port.LastOpenFailure());
        }
        const bool succeeded = CorrectCardTime(port, Clock::System()) == LinkFailure::None;
        // One failed card does not stop the rest; it only changes the exit code at the end.
        anyFailed = anyFailed || !succeeded;
        context.out << FormatText(succeeded ? kFmtCardAddressSucceeded : kFmtCardAddressFailed,
                                  address)
                    << std::endl;
    }
    return anyFailed ? kExitCardsFailed : kExitOk;
}

int RunSerialHandshake(CliContext& context, const SerialHandshakeOptions& options) {
    CLedCard card;
    // Must be set before OpenCom, which makes the handshake.
    card.m_baudFallback = options.fallback ? 1 : 0;
    if (card.OpenCom(options.device, options.baud, options.address)) {
        return kExitOk;
    }
    // None here means that the device opened but the card did not answer, which has its own
    // message and code below.
    if (card.ComOpenFailure() != Failure::None) {
        return DeviceProblem(context, options.device, card.ComOpenFailure());
    }
    context.err << LoadResString(kMsgConnectionFailed) << "\n";
    return kExitNoConnection;
}
