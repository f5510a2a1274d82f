// MAG save: runs the external saver on the area of the last picture, then removes the
// palette file.
//
// The saver is started directly, never through a shell, with exactly two arguments, so
// no character of a file name or of the saver's name is ever interpreted.
#include "mag/mag_saver.h"

#include "pc98/console.h"
#include "pc98/dos_find.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

extern char** environ;

namespace {

// The MAG file name: the upper-case file part of the path with ".MAG" for its extension.
std::string mag_file_name(const std::string& path) {
    std::string name = path.substr(dos_directory_part(path).size());
    name.resize(name.size() - dos_extension_part(name).size());
    return dos_upper(name) + ".MAG";
}

// "-sX1,Y1,X2,Y2": the pixel area of the placement, each number in 16-bit arithmetic.
std::string area_option(const LoadState& state) {
    const int16_t left = static_cast<int16_t>(state.x0 * 8);
    const int16_t top = state.y0;
    const int16_t right = static_cast<int16_t>((state.x0 + state.width) * 8 - 1);
    const int16_t bottom = static_cast<int16_t>(state.y0 + state.height - 1);
    char option[32];
    std::snprintf(option, sizeof option, "-s%d,%d,%d,%d", left, top, right, bottom);
    return option;
}

// The saver's file beside the running program, or "" when there is none there.
std::string beside_program(const std::string& name) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    std::string path(self, static_cast<size_t>(length));
    path.resize(path.rfind('/') + 1);
    path += name;
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

// Starts the saver with default signal handling (also for what zrvl ignores: Ctrl+C, a
// closed pipe) and an empty signal mask, and waits for it. A saver that cannot be started is passed over.
void spawn_and_wait(const std::string& saver, char* const argv[]) {
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return;
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // A name with a slash is a path; a bare name is looked for beside zrvl, then on PATH.
    pid_t pid = 0;
    int started = 0;
    if (saver.find('/') != std::string::npos) {
        started = posix_spawn(&pid, saver.c_str(), nullptr, &attributes, argv, environ);
    } else {
        const std::string beside = beside_program(saver);
        started = beside.empty() ? posix_spawnp(&pid, saver.c_str(), nullptr, &attributes, argv, environ)
                                 : posix_spawn(&pid, beside.c_str(), nullptr, &attributes, argv, environ);
    }
    posix_spawnattr_destroy(&attributes);
    if (started != 0) return;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void run_mag_saver(const Settings& settings, const LoadState& state, const std::string& path) {
    const std::string saver = settings.saver_name;
    std::string area = area_option(state);
    std::string mag_name = mag_file_name(path);
    if (!saver.empty()) {
        std::string program = saver;
        char* const argv[] = {program.data(), area.data(), mag_name.data(), nullptr};
        // The saver shares standard output; what was written so far comes first. It gets
        // the terminal in its normal modes, so that Ctrl+C stops it as any program.
        std::fflush(nullptr);
        console_pause_keys();
        spawn_and_wait(saver, argv);
        console_resume_keys();
    }
    std::remove(state.rgb_path);
}
