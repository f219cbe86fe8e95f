#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// True inside the PC namespace of scripts/with-vlan: LUMO_PC_NS and LUMO_CARDS_NS
// are set and this process's network namespace is the one LUMO_PC_NS names. Else
// false with a message. Nothing that broadcasts or sends to port 5005 may run
// otherwise: the LAN tests and benchmarks check this before anything else.
bool InVirtualLan(std::string& error);

// One request as lumochron-sim logged it (see lumochron-sim --help).
struct SimRequest {
    double time = 0;   // arrival, Unix seconds
    std::string card;  // the card's address, "10.78.0.1"
    bool broadcast = false;
    int command = -1;     // -1: the datagram was no valid frame
    std::string payload;  // hexadecimal, lower case
    std::string setTime;  // "2024-05-17 13:45:09", set-time only
    int weekday = -1;     // 1 = Sunday, set-time only
    // Set-time only: the decoded time less the arrival time, in milliseconds.
    std::optional<double> errorMs;
};

// lumochron-sim running in the cards namespace of scripts/with-vlan ($LUMO_CARDS_NS),
// or on a serial line of its own, with its request log in a temporary directory. Ended (SIGTERM,
// then SIGKILL) and cleaned up by Stop or the destructor.
//
//   SimProcess sim;
//   std::string error;
//   ASSERT_TRUE(sim.Start({"--range", "10.78.0.1", "3", "--card", "10.78.1.1,mode=silent"},
//                         error)) << error;
//   ... run the program under test in the PC namespace ...
//   auto requests = sim.WaitForRequests(3, std::chrono::seconds(2));
class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator with these card arguments (--card/--range, as the
    // simulator takes them) and waits until its sockets are bound (at most 10 s).
    // False with a message when LUMO_CARDS_NS is not set, the simulator refuses the
    // arguments or does not get ready.
    bool Start(const std::vector<std::string>& cardArguments, std::string& error);
    // Starts the simulator on a serial line of its own (--serial), outside any
    // network namespace, and learns the path of the line's device.
    bool StartSerial(const std::vector<std::string>& cardArguments, std::string& error);
    void Stop();

    // The requests logged so far, in the order the simulator received them.
    std::vector<SimRequest> Requests() const;
    // The requests once at least count are logged, or all there are when the
    // time-out passes first.
    std::vector<SimRequest> WaitForRequests(std::size_t count,
                                            std::chrono::milliseconds timeout) const;

    const std::string& LogPath() const { return m_logPath; }
    const std::string& DevicePath() const { return m_devicePath; }
    pid_t Pid() const { return m_pid; }

private:
    // Runs command with the log, ready-file and the given arguments, output and
    // errors to files in a temporary directory, and waits until it is ready.
    bool Launch(std::vector<std::string> command, const std::vector<std::string>& arguments,
                std::string& error);

    pid_t m_pid = -1;
    std::string m_directory;
    std::string m_logPath;
    std::string m_devicePath;
};

// Parses one line of the simulator's log; false when it is not one.
bool ParseSimRequest(const std::string& line, SimRequest& request);

struct CommandResult {
    int exitCode = -1;  // -1 when the program was killed or could not start
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs a program (searched in PATH when it has no "/") with the arguments, captures
// both outputs and ends it with SIGKILL when the time-out passes.
CommandResult RunCommand(const std::vector<std::string>& command,
                         std::chrono::milliseconds timeout);

// lumochron-cli of this build with the arguments, in the current namespace.
CommandResult RunCli(const std::vector<std::string>& arguments,
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The built programs.
std::string SimProgram();
std::string CliProgram();
