// Starting a saver with posix_spawn and waiting for it.
#include "host/saver_launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

namespace {

// Spawn attributes: an empty signal mask, and default actions for the signals the loader
// ignores or catches.
bool default_signals(posix_spawnattr_t& attributes) {
    if (posix_spawnattr_init(&attributes) != 0) return false;
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int sig : {SIGINT, SIGPIPE, SIGTERM, SIGHUP}) sigaddset(&signals, sig);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    return true;
}

}  // namespace

std::string program_beside_self(const std::string& name) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    std::string path(self, static_cast<size_t>(length));
    path.resize(path.rfind('/') + 1);
    path += name;
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

Status run_saver(const std::string& program, const std::string& first, const std::string& second) {
    std::string name = program, area = first, mag = second;
    char* const argv[] = {name.data(), area.data(), mag.data(), nullptr};
    posix_spawnattr_t attributes;
    if (!default_signals(attributes)) return failed("cannot set up the saver's start");
    pid_t pid = 0;
    int started = 0;
    if (program.find('/') != std::string::npos) {
        started = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    } else {
        const std::string beside = program_beside_self(program);
        started = beside.empty() ? posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv, environ)
                                 : posix_spawn(&pid, beside.c_str(), nullptr, &attributes, argv, environ);
    }
    posix_spawnattr_destroy(&attributes);
    if (started != 0) return failed(program + ": " + std::strerror(started));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return succeeded();
}

std::vector<std::string> environment_on_device(const std::string& device_path) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "PC98_SCREEN=", 12) != 0) env.emplace_back(*e);
    env.push_back("PC98_SCREEN=" + device_path);
    return env;
}

std::vector<char*> exec_vector(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}
