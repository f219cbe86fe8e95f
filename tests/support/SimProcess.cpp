/*
 * Runs the simulator and other programs as child processes for the tests. Starting the simulator
 * forks it with its output in a temporary directory and waits for its ready file; from then on its
 * log is read from that directory until Stop ends the child and removes the files. RunCommand
 * instead captures a program's output through pipes until it ends or runs out of time. Both paths
 * reap their children through WaitUntil.
 */
#include "tests/support/SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

// The simulator and the command line of this build (made by the build).
extern const char kSimProgram[];
extern const char kCliProgram[];

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the child to end, at most until the deadline; its exit code, or -1 when it
// was killed by a signal, or nothing while it still runs.
bool WaitUntil(pid_t pid, Clock::time_point deadline, int& exitCode) {
    while (true) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) {
            exitCode = done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Gives the child up to 3 s to end by itself after SIGTERM, then kills it and waits again, so that
// it does not stay behind as a zombie.
void EndChild(pid_t pid) {
    int exitCode = 0;
    kill(pid, SIGTERM);
    if (!WaitUntil(pid, Clock::now() + std::chrono::seconds(3), exitCode)) {
        kill(pid, SIGKILL);
        WaitUntil(pid, Clock::now() + std::chrono::seconds(3), exitCode);
    }
}

// Runs in the forked child only. The pointers in argv belong to the strings of command, which must
// live until execvp.
[[noreturn]] void Exec(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails, so such a program shows up as exit code 127. _exit skips the
    // exit handlers and stdio buffers inherited from the test process, which exit would run and
    // flush a second time.
    _exit(127);
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

SimProcess::~SimProcess() {
    Stop();
}

bool InVirtualLan(std::string& error) {
    const char* pcNamespace = std::getenv("LUMO_PC_NS");
    if (std::getenv("LUMO_CARDS_NS") == nullptr || pcNamespace == nullptr || *pcNamespace == '\0') {
        error = "LUMO_PC_NS and LUMO_CARDS_NS are not set: run this through scripts/with-vlan";
        return false;
    }
    // ip netns add keeps each namespace at /run/netns/NAME.
    const std::string named = std::string("/run/netns/") + pcNamespace;
    struct stat own {};
    struct stat pc {};
    // A namespace is identified by device and inode together; the two paths differ even when they
    // lead to the same one.
    if (stat("/proc/self/ns/net", &own) != 0 || stat(named.c_str(), &pc) != 0 ||
        own.st_dev != pc.st_dev || own.st_ino != pc.st_ino) {
        error = std::string("not in the network namespace ") + pcNamespace +
                ": run this through scripts/with-vlan";
        return false;
    }
    return true;
}

bool SimProcess::Start(const std::vector<std::string>& cardArguments, std::string& error) {
    if (!InVirtualLan(error)) {
        return false;
    }
    // InVirtualLan has already made sure that LUMO_CARDS_NS is set, so getenv does not return null
    // here.
    return Launch({"ip", "netns", "exec", std::getenv("LUMO_CARDS_NS"), SimProgram()},
                  cardArguments, error);
}

bool SimProcess::StartSerial(const std::vector<std::string>& cardArguments, std::string& error) {
    std::vector<std::string> arguments = {"--serial"};
    arguments.insert(arguments.end(), cardArguments.begin(), cardArguments.end());
    if (!Launch({SimProgram()}, arguments, error)) {
        return false;
    }
    // The first line of the output is taken as the device path. When it is empty the simulator is
    // still running, and Stop or the destructor ends it.
    std::istringstream printed(ReadFile(m_directory + "/stdout"));
    std::getline(printed, m_devicePath);
    if (m_devicePath.empty()) {
        error = "lumochron-sim printed no device";
        return false;
    }
    return true;
}

// Overwrites m_pid and m_directory, so an earlier run must be stopped first. After a failure the
// directory, and a child that is still running, are left to Stop.
bool SimProcess::Launch(std::vector<std::string> command, const std::vector<std::string>& arguments,
                        std::string& error) {
    // An array, not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/lumo-sim-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        error = "cannot make a temporary directory";
        return false;
    }
    m_directory = pattern;
    m_logPath = m_directory + "/requests.jsonl";
    const std::string readyPath = m_directory + "/ready";
    const std::string outputPath = m_directory + "/stdout";
    const std::string errorPath = m_directory + "/stderr";

    command.insert(command.end(), {"--log", m_logPath, "--ready", readyPath});
    command.insert(command.end(), arguments.begin(), arguments.end());
    m_pid = fork();
    if (m_pid == 0) {
        const int outputFile = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errorFile = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(outputFile, STDOUT_FILENO);
        dup2(errorFile, STDERR_FILENO);
        Exec(command);
    }
    if (m_pid < 0) {
        error = "fork failed";
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(readyPath)) {
        int exitCode = 0;
        // Checks once without waiting, so that a simulator that refuses its arguments is reported
        // at once with its error output and not after 10 s.
        if (WaitUntil(m_pid, Clock::now(), exitCode)) {
            // The child is already reaped; Stop must not signal a pid that may since belong to
            // another process.
            m_pid = -1;
            error =
                "lumochron-sim ended with " + std::to_string(exitCode) + ": " + ReadFile(errorPath);
            return false;
        }
        if (Clock::now() >= deadline) {
            error = "lumochron-sim did not get ready within 10 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// May be called repeatedly, and the destructor does so after an explicit Stop. The child ends
// before its directory goes, as it may still write there. The test for a positive pid matters:
// kill with -1 would signal every process this user may signal.
void SimProcess::Stop() {
    if (m_pid > 0) {
        EndChild(m_pid);
        m_pid = -1;
    }
    if (!m_directory.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
        m_directory.clear();
    }
}

// Reads the whole log again on each call and skips lines that are no requests. With no log to
// open, as after Stop, the result is empty.
std::vector<SimRequest> SimProcess::Requests() const {
    std::vector<SimRequest> requests;
    std::ifstream file(m_logPath);
    std::string line;
    // A line without its newline is still being written.
    while (std::getline(file, line) && !file.eof()) {
        SimRequest request;
        if (ParseSimRequest(line, request)) {
            requests.push_back(request);
        }
    }
    return requests;
}

// Reads the log before looking at the clock, so even a time-out of zero returns what is there. The
// result may hold more than count requests, or fewer after the time-out.
std::vector<SimRequest> SimProcess::WaitForRequests(std::size_t count,
                                                    std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        std::vector<SimRequest> requests = Requests();
        if (requests.size() >= count || Clock::now() >= deadline) {
            return requests;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool ParseSimRequest(const std::string& line, SimRequest& request) {
    // With exceptions switched off, bad JSON gives a discarded value, on which the first at()
    // throws; the handler below thus covers bad syntax, missing fields and wrong types alike. A
    // failed call may leave request partly filled.
    const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    try {
        request.time = entry.at("t").get<double>();
        request.card = entry.at("card").get<std::string>();
        request.broadcast = entry.at("broadcast").get<bool>();
        const nlohmann::json& command = entry.at("cmd");
        request.command = command.is_null() ? -1 : command.get<int>();
        request.payload = entry.value("payload", "");
        request.setTime = entry.value("time", "");
        request.weekday = entry.value("weekday", -1);
        if (entry.contains("error_ms")) {
            request.errorMs = entry.at("error_ms").get<double>();
        }
    } catch (const nlohmann::json::exception&) {
        return false;  // no JSON object, or one without the fields of a request
    }
    return true;
}

CommandResult RunCommand(const std::vector<std::string>& command,
                         std::chrono::milliseconds timeout) {
    CommandResult result;
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC closes the child's original pipe ends at exec, while the copies made by dup2 do
    // not carry the flag and stay open as its outputs.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        Exec(command);
    }
    // The parent must give up its write ends, or read would never report the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    const auto deadline = Clock::now() + timeout;
    // Both pipes are watched together: reading one to its end first could block a child that has
    // filled the other.
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(streams, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd >= 0 && streams[i].revents != 0) {
                char buffer[65536];
                const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    texts[i]->append(buffer, static_cast<std::size_t>(got));
                } else {
                    close(streams[i].fd);
                    // poll ignores a negative descriptor, so the finished stream stays in the
                    // array without waking the loop.
                    streams[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (pollfd& stream : streams) {
        if (stream.fd >= 0) {
            close(stream.fd);
        }
    }
    int exitCode = -1;
    // Closed outputs do not mean that the program has ended, so it gets until one second after the
    // deadline. That second also serves to reap a child killed in the loop.
    if (!WaitUntil(pid, deadline + std::chrono::seconds(1), exitCode)) {
        kill(pid, SIGKILL);
        WaitUntil(pid, Clock::now() + std::chrono::seconds(3), exitCode);
        result.timedOut = true;
    }
    // A time-out overrides whatever exit code was collected, so a caller never sees 0 for a run
    // that was cut off.
    result.exitCode = result.timedOut ? -1 : exitCode;
    return result;
}

CommandResult RunCli(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout) {
    std::vector<std::string> command = {CliProgram()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command, timeout);
}

std::string SimProgram() {
    return kSimProgram;
}
std::string CliProgram() {
    return kCliProgram;
}
