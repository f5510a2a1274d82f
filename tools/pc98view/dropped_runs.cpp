// Dropped files: the queue, and the loader started for each in turn.
#include "dropped_runs.h"

#include "host/saver_launch.h"
#include "load/picture_file_kind.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Starts `zrvl -C -K FILE` with its standard input the read end of `keys`; the process id.
Status start_loader(const std::string& file, const std::string& device_path, const int (&keys)[2], pid_t& pid) {
    const std::string beside = program_beside_self("zrvl");
    std::vector<std::string> args = {"zrvl", "-C", "-K", file}, env = environment_on_device(device_path);
    const std::vector<char*> argv = exec_vector(args), envp = exec_vector(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, keys[0], STDIN_FILENO);
    const int started = beside.empty() ? posix_spawnp(&pid, "zrvl", &actions, nullptr, argv.data(), envp.data())
                                       : posix_spawn(&pid, beside.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? succeeded() : failed(std::string("cannot start zrvl: ") + std::strerror(started));
}

}  // namespace

DroppedRuns::~DroppedRuns() {
    if (keys_in_ >= 0) close(keys_in_);
    if (loader_ > 0) waitpid(loader_, nullptr, WNOHANG);
}

Status DroppedRuns::queue(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (picture_file_kind(name) == PictureFileKind::kNone) return failed("not a .ZRV or .P file");
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return failed(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return failed("not a file");
    if (name.find_first_of("*?") != std::string::npos) return failed("a name with * or ? would be a pattern to zrvl");
    queue_.push_back(std::filesystem::absolute(path).string());
    return succeeded();
}

Status DroppedRuns::tend(const std::string& device_path) {
    if (loader_ > 0) {
        const pid_t ended = waitpid(loader_, nullptr, WNOHANG);
        if (ended == 0 || (ended < 0 && errno == EINTR)) return succeeded();
        loader_ = -1;
        close(keys_in_);
        keys_in_ = -1;
        showing_.clear();
    }
    if (queue_.empty()) return succeeded();
    const std::string file = queue_.front();
    queue_.pop_front();
    int keys[2];
    if (pipe2(keys, O_CLOEXEC) != 0) return failed(std::string("cannot start zrvl: ") + std::strerror(errno));
    const Status started = start_loader(file, device_path, keys, loader_);
    close(keys[0]);
    if (!started.ok()) {
        close(keys[1]);
        loader_ = -1;
        return started;
    }
    keys_in_ = keys[1];
    showing_ = file;
    return succeeded();
}
