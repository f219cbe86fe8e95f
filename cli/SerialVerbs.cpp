/*
 * Sets the clock of cards, or tests the link to one, over a serial device. In both verbs a device
 * that cannot be opened goes to DeviceProblem for its message and exit code, while a card that
 * fails on an opened device gets a message and exit code of its own.
 */
#include <ostream>

#include "cli/CliContext.h"
#include "cli/Verbs.h"
#include "link/CardTime.h"
#include "link/LedCard.h"
#include "link/PortCom.h"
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
        default:
            context.err << FormatText(kFmtNoSerialDevice, device) << "\n";
            return kExitNoDevice;
    }
}

}  // namespace

int RunSerialCorrect(CliContext& context, const SerialCorrectOptions& options) {
    bool anyFailed = false;
    for (const std::uint16_t address : options.addresses) {
        // A port speaks to one card address: it is opened again for each card.
        CPortCom port;
        if (!port.Open(options.device, options.baud, address)) {
            // Ends the whole run, as the remaining addresses use the same device; the results
            // already printed for earlier cards stand.
            return DeviceProblem(context, options.device, port.LastOpenFailure());
        }
        const bool succeeded = CorrectCardTime(port, Clock::System()) == LinkFailure::None;
        // One failed card does not stop the loop, but it decides the exit code.
        anyFailed = anyFailed || !succeeded;
        // The stream is flushed for each card, so that its result shows before the next card is
        // tried.
        context.out << FormatText(succeeded ? kFmtCardAddressSucceeded : kFmtCardAddressFailed,
                                  address)
                    << std::endl;
    }
    return anyFailed ? kExitCardsFailed : kExitOk;
}

int RunSerialHandshake(CliContext& context, const SerialHandshakeOptions& options) {
    CLedCard card;
    // Has to be set before OpenCom, the call that makes the tries.
    card.m_baudFallback = options.fallback ? 1 : 0;
    if (card.OpenCom(options.device, options.baud, options.address)) {
        return kExitOk;
    }
    // A value of None here means that the device itself was not the problem, so the message is
    // that of a failed connection to the card.
    if (card.ComOpenFailure() != Failure::None) {
        return DeviceProblem(context, options.device, card.ComOpenFailure());
    }
    context.err << LoadResString(kMsgConnectionFailed) << "\n";
    return kExitNoConnection;
}
