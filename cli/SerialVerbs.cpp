#include "cli/SerialVerbs.h"

#include <cctype>
#include <charconv>
#include <memory>
#include <ostream>

#include "cli/CliContext.h"
#include "link/CardTime.h"
#include "link/LedCard.h"
#include "link/PortCom.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

using Failure = CPortCom::OpenFailure;

constexpr int kMaxComNumber = 1024;

std::string SerialDeviceProblem(std::string& text) {
    const auto upper = [&text](std::size_t at) {
        return std::toupper(static_cast<unsigned char>(text[at]));
    };
    if (text.size() <= 3 || upper(0) != 'C' || upper(1) != 'O' || upper(2) != 'M') {
        return "";
    }
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + 3, end, number);
    if (error != std::errc() || stop != end) {
        return "";  // a device path that happens to begin with COM
    }
    if (number < 1 || number > kMaxComNumber) {
        return "COM numbers run from COM1 to COM1024";
    }
    text = CPortCom::DeviceForNumber(number);
    return "";
}

// One line on standard error for a device that could not be opened, and its exit code.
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

struct SerialCorrectOptions {
    std::string device;
    std::vector<std::uint16_t> addresses;
    int baud = 57600;
};

int RunSerialCorrect(CliContext& context, const SerialCorrectOptions& options) {
    bool anyFailed = false;
    for (const std::uint16_t address : options.addresses) {
        // A port speaks to one card address: it is opened again for each card.
        CPortCom port;
        if (!port.Open(options.device, options.baud, address)) {
            return DeviceProblem(context, options.device, port.LastOpenFailure());
        }
        const bool succeeded = CorrectCardTime(port, Clock::System());
        anyFailed = anyFailed || !succeeded;
        context.out << "card address " << address << (succeeded ? " succeeded" : " failed")
                    << std::endl;
    }
    return anyFailed ? kExitCardsFailed : kExitOk;
}

}  // namespace

const CLI::Validator kSerialDevice(SerialDeviceProblem, "");

int RunSerialHandshake(CliContext& context, const SerialHandshakeOptions& options) {
    CLedCard card;
    card.m_baudFallback = options.fallback ? 1 : 0;
    if (card.OpenCom(options.device, options.baud, options.address)) {
        return kExitOk;
    }
    if (card.ComOpenFailure() != Failure::None) {
        return DeviceProblem(context, options.device, card.ComOpenFailure());
    }
    context.err << LoadResString(kMsgConnectionFailed) << "\n";
    return kExitNoConnection;
}

void AddSerialCorrect(CLI::App& correct, CliContext& context) {
    CLI::App* serial = correct.add_subcommand(
        "serial",
        "correct the cards on a serial line by card address, one result a line\n"
        "(exit 5: some cards failed; 6, 7, 8: the device is missing, in use, or not allowed)");
    auto options = std::make_shared<SerialCorrectOptions>();
    serial
        ->add_option("DEVICE", options->device,
                     "a device path or COM1..COM1024 (COM1 is /dev/ttyS0)")
        ->type_name("DEVICE|COMn")
        ->required()
        ->transform(kSerialDevice);
    serial->add_option("--address", options->addresses, "the cards' card addresses, in turn")
        ->type_name("N[,N...]")
        ->delimiter(',')
        ->required();
    serial->add_option("--baud", options->baud, "the line's rate (default 57600)")
        ->type_name("9600|57600")
        ->check(CLI::IsMember({9600, 57600}).description(""));
    serial->callback(
        [&context, options] { context.exitCode = RunSerialCorrect(context, *options); });
}
