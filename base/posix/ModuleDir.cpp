/*
 * Works out where the program runs from and where its settings and state belong, using /proc, the
 * environment and the password database. The results are path strings; nothing here creates a
 * directory. SettingsPathFor chooses between a program directory and a configuration home passed
 * in by the caller, while UserStateDir tries its sources in order and may end with none.
 */
#include "base/ModuleDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink cuts a long target silently, so a result that fills the buffer may be
        // incomplete: 4096 bytes in a 4096-byte buffer lead to another try with 8192.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string GetModuleDir() {
    // Computed once, on the first call; later calls copy the stored text.
    static const std::string directory = [] {
        std::string path = ExecutablePath();
        std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }();
    return directory;
}

std::string ConfigHome() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is passed over in favour of the home directory.
    if (configHome != nullptr && configHome[0] == '/') {
        return configHome;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "";
    }
    return std::string(home) + "/.config";
}

bool IsInstalledProgramDir(const std::string& programDir) {
    // The slash ending the prefix keeps "/usrlocal" from matching, while "/usr/bin" does.
    return programDir == "/usr" || programDir.starts_with("/usr/") || programDir == "/bin" ||
           programDir == "/sbin";
}

std::string PathIn(const std::string& directory, const std::string& name) {
    return directory + "/" + name;
}

std::string SystemSettingsPath() {
    return "/etc/lumochron/Set.ini";
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

std::string RuntimeStateDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::string(runtime != nullptr && *runtime != '\0' ? runtime : "/run") + "/lumochron";
}

std::string SystemRuntimeStateDir() {
    return "/run/lumochron";
}

std::string UserRuntimeStateDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Unlike in RuntimeStateDir, the fallback is per user: user 1000 gets
    // /run/user/1000/lumochron.
    const std::string directory =
        runtime != nullptr && *runtime != '\0' ? runtime : "/run/user/" + std::to_string(getuid());
    return directory + "/lumochron";
}

std::string SettingsPathFor(const std::string& programDir, const std::string& configHome) {
    const std::string besideProgram = programDir + "/Set.ini";
    // An existing file beside the program wins even in a read-only directory; without one, the
    // directory must be writable so that the file can be created there.
    if (!programDir.empty() && !IsInstalledProgramDir(programDir) &&
        (access(besideProgram.c_str(), F_OK) == 0 || access(programDir.c_str(), W_OK) == 0)) {
        return besideProgram;
    }
    return configHome + "/lumochron/Set.ini";
}

std::optional<std::string> UserStateDir() {
    // An environment variable's value when it names an absolute path.
    const auto absolute = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] != '/') {
            return std::nullopt;
        }
        return std::string(value);
    };
    // A directory from ServiceStateDir outranks both environment variables.
    if (const auto state = ServiceStateDir()) {
        return state;
    }
    if (const auto xdg = absolute("XDG_STATE_HOME")) {
        return *xdg + "/lumochron";
    }
    if (const auto home = absolute("HOME")) {
        return *home + "/.local/state/lumochron";
    }
    return std::nullopt;
}
