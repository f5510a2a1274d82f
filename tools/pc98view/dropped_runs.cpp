// Dropped files: the queue, and the loader started for each in turn.
#include "dropped_runs.h"

#include "disk_image/disk.h"
#include "host/file_replace.h"
#include "host/saver_launch.h"
#include "input_file/image_input.h"
#include "load/picture_file_kind.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

constexpr size_t kLargestCopy = size_t{64} << 20;  // far more than any picture file holds

// Copies a file of a disk image into a new private directory, for the loader to read; its
// path, and the directory in `dir`.
Status copy_out(const std::string& path, const std::string& file, std::string& dir, std::string& copy) {
    std::vector<uint8_t> bytes;
    if (Status read = read_input(path, kLargestCopy, "too large for a picture file", bytes); !read.ok()) return read;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pc98view-XXXXXX";
    if (!mkdtemp(pattern.data())) return failed(std::string("cannot make a directory for it: ") + std::strerror(errno));
    dir = pattern;
    copy = dir + "/" + file;
    return replace_file(copy, bytes.data(), bytes.size(), FileSync::kNone);
}

}  // namespace

DroppedRuns::~DroppedRuns() {
    if (keys_in_ >= 0) close(keys_in_);
    if (loader_ > 0) waitpid(loader_, nullptr, WNOHANG);
    remove_copy();
}

void DroppedRuns::remove_copy() {
    if (copy_dir_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(copy_dir_, ignored);
    copy_dir_.clear();
}

Status DroppedRuns::queue(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const bool image = picture_file_kind(name) == PictureFileKind::kNone && has_disk_image_extension(name);
    if (!image && picture_file_kind(name) == PictureFileKind::kNone) return failed("not a .ZRV or .P file");
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return failed(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return failed("not a file");
    if (name.find_first_of("*?") != std::string::npos) return failed("a name with * or ? would be a pattern to zrvl");
    const std::string absolute = std::filesystem::absolute(path).string();
    if (!image) {
        queue_.push_back({absolute, false, {}});
        return succeeded();
    }
    std::vector<ImageInput> files;
    if (Status found = find_image_inputs(absolute + "::*.*", files); !found.ok()) return found;
    size_t pictures = 0;
    for (const ImageInput& f : files)
        if (picture_file_kind(f.file) != PictureFileKind::kNone) queue_.push_back({f.path, true, f.file}), ++pictures;
    return pictures ? succeeded() : failed("a disk image without .ZRV or .P files");
}

Status DroppedRuns::tend(const std::string& device_path) {
    if (loader_ > 0) {
        const pid_t ended = waitpid(loader_, nullptr, WNOHANG);
        if (ended == 0 || (ended < 0 && errno == EINTR)) return succeeded();
        loader_ = -1;
        close(keys_in_);
        keys_in_ = -1;
        showing_.clear();
        remove_copy();
    }
    if (queue_.empty()) return succeeded();
    const Dropped dropped = queue_.front();
    queue_.pop_front();
    std::string file = dropped.path;
    if (dropped.inside_image)
        if (Status copied = copy_out(dropped.path, dropped.file, copy_dir_, file); !copied.ok()) {
            remove_copy();
            return failed(dropped.file + ": " + copied.error);
        }
    int keys[2];
    if (pipe2(keys, O_CLOEXEC) != 0) return failed(std::string("cannot start zrvl: ") + std::strerror(errno));
    const Status started = start_loader(file, device_path, keys, loader_);
    close(keys[0]);
    if (!started.ok()) {
        close(keys[1]);
        loader_ = -1;
        remove_copy();
        return started;
    }
    keys_in_ = keys[1];
    showing_ = file;
    return succeeded();
}
