// Opening and reading the tools' input files.
#include "input_file/input_file.h"

#include "load/buffer_block.h"

#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Opens without following the path out of the directory: resolution stays beneath it
// (the kernel refuses "..", absolute paths and links that leave it, atomically).
int open_beneath(int dir_fd, const std::string& path) {
    open_how how{};
    how.flags = kOpenFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, dir_fd, path.c_str(), &how, sizeof how));
}

// The reason an open failed.
Status open_failure(int error, const InputPlace& place) {
    if (error == EXDEV && place.beneath) return failed(kOutsideDirectory);
    const bool unreadable = error == ENOENT || error == EACCES || error == EPERM || error == ENOTDIR ||
                            error == ELOOP || error == ENAMETOOLONG;
    if (unreadable && place.same_unreadable) return failed(kCannotRead);
    return failed(std::strerror(error));
}

}  // namespace

InputFd::~InputFd() {
    if (fd_ >= 0) close(fd_);
}

InputFd& InputFd::operator=(InputFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Status open_input_file(const std::string& path, const InputPlace& place, InputFd& fd) {
    if (place.beneath && !path.empty() && path[0] == '/') return failed(kOutsideDirectory);
    InputFd opened(place.beneath ? open_beneath(place.dir_fd, path) : openat(place.dir_fd, path.c_str(), kOpenFlags));
    if (opened.get() < 0) return open_failure(errno, place);
    struct stat st {};
    if (fstat(opened.get(), &st) != 0) return failed(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return failed("a directory");
    if (!S_ISREG(st.st_mode)) return failed("not a regular file");
    // A regular file it is: reads may block as on any file.
    const int flags = fcntl(opened.get(), F_GETFL);
    if (flags < 0 || fcntl(opened.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failed(std::strerror(errno));
    fd = std::move(opened);
    return succeeded();
}

Status read_whole_file(int fd, size_t limit, const char* too_large, std::vector<uint8_t>& bytes) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return failed(std::strerror(errno));
    if (static_cast<uint64_t>(st.st_size) > limit) return failed(too_large);
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(std::strerror(errno));
        if (n == 0) break;  // shrank while read: keep what is there
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return succeeded();
}

Status read_input_file(const std::string& path, std::vector<uint8_t>& bytes) {
    InputFd fd;
    if (Status opened = open_input_file(path, {}, fd); !opened.ok()) return opened;
    Status read = read_whole_file(fd.get(), static_cast<size_t>(kMaxBufferLength), "too large for the loader", bytes);
    if (read.ok() && bytes.empty()) return failed("empty file");
    return read;
}
