#include "cli/SerialVerbs.h"

#include <cctype>
#include <charconv>
#include <ostream>

#include "cli/CliContext.h"
#include "discovery/HardParamForm.h"
#include "link/CardTime.h"
#include "link/LedCard.h"
#include "link/PortCom.h"
#include "res/StringTable.h"

namespace {

using Failure = CPortCom::OpenFailure;

// The line and exit code for a device that could not be opened.
int DeviceProblem(CliContext& context, const std::string& device, Failure failure) {
    context.err << "lumochron-cli: ";
    switch (failure) {
        case Failure::NoPermission:
            context.err << "no permission to open " << device
                        << " (members of its group, usually dialout, may)\n";
            return kExitNoPermission;
        case Failure::InUse:
            context.err << device << " is in use by another program\n";
            return kExitDeviceInUse;
        case Failure::NotSerial:
            context.err << device << " is not a serial device\n";
            return kExitNoDevice;
        case Failure::LineSetup:
            context.err << "cannot set up the line on " << device << "\n";
            return kExitFailure;
        default:
            context.err << "no serial device " << device << "\n";
            return kExitNoDevice;
    }
}

}  // namespace

std::optional<std::string> SerialDevice(const std::string& text) {
    const bool com = text.size() > 3 && std::toupper(static_cast<unsigned char>(text[0])) == 'C' &&
                     std::toupper(static_cast<unsigned char>(text[1])) == 'O' &&
                     std::toupper(static_cast<unsigned char>(text[2])) == 'M';
    if (!com) {
        return text;
    }
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + 3, end, number);
    if (error != std::errc() || stop != end) {
        return text;  // a device path that happens to begin with COM
    }
    if (number < 1 || number > 1024) {
        return std::nullopt;
    }
    return CPortCom::DeviceForNumber(number);
}

int RunSerialHandshake(CliContext& context, const std::string& device, std::uint16_t address,
                       int baud, bool fallback) {
    CLedCard card;
    card.m_baudFallback = fallback ? 1 : 0;
    if (card.OpenCom(device, baud, address)) {
        return kExitOk;
    }
    if (card.ComOpenFailure() != Failure::None) {
        return DeviceProblem(context, device, card.ComOpenFailure());
    }
    context.err << LoadResString(kMsgConnectionFailed) << "\n";
    return kExitNoConnection;
}

int RunSerialCorrect(CliContext& context, const std::string& device,
                     const std::vector<std::uint16_t>& addresses, int baud) {
    bool anyFailed = false;
    for (const std::uint16_t address : addresses) {
        // The port carries one card address: it is opened again for each card.
        CPortCom port;
        if (!port.Open(device, baud, address)) {
            return DeviceProblem(context, device, port.LastOpenFailure());
        }
        const bool succeeded = CorrectCardTime(port, Clock::System());
        anyFailed = anyFailed || !succeeded;
        context.out << "card address " << address << (succeeded ? " succeeded" : " failed")
                    << std::endl;
    }
    return anyFailed ? kExitCardsFailed : kExitOk;
}
