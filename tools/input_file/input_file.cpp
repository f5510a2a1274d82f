// Opening and reading the tools' input files.
#include "input_file/input_file.h"

#include "load/buffer_block.h"

#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// Reads up to `size` bytes into `into`: how many were read, or -1 with errno on an error.
ssize_t read_up_to(int fd, uint8_t* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, into + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// A regular file of known size, read straight into the block.
Status load_regular(int fd, int64_t size, LoadedFile& file) {
    if (size > kMaxBufferLength) return failed("too large for the loader");
    if (size == 0) return failed("empty file");
    uint8_t* block = new_buffer_block(static_cast<int32_t>(size));
    if (!block) return failed("not enough memory");
    const ssize_t got = read_up_to(fd, block, static_cast<size_t>(size));
    if (got <= 0) {
        const int error = errno;
        std::free(block);
        return got == 0 ? failed("empty file") : failed(std::strerror(error));
    }
    // Shrunk while read: keep what is there, the spare bytes zero behind it.
    std::memset(block + got, 0, kSpareBytes);
    file.take(block, static_cast<int32_t>(got));
    return succeeded();
}

// A pipe, read in chunks that are each freed as soon as they are in the block, so that
// its bytes are held twice one chunk at a time at most.
Status load_stream(int fd, LoadedFile& file) {
    constexpr size_t kChunk = size_t{1} << 20;
    std::vector<std::vector<uint8_t>> chunks;
    int64_t total = 0;
    for (;;) {
        std::vector<uint8_t> chunk(kChunk);
        const ssize_t got = read_up_to(fd, chunk.data(), chunk.size());
        if (got < 0) return failed(std::strerror(errno));
        if (got == 0) break;
        chunk.resize(static_cast<size_t>(got));
        total += got;
        if (total > kMaxBufferLength) return failed("too large for the loader");
        chunks.push_back(std::move(chunk));
    }
    if (total == 0) return failed("empty file");
    uint8_t* block = new_buffer_block(static_cast<int32_t>(total));
    if (!block) return failed("not enough memory");
    size_t at = 0;
    for (std::vector<uint8_t>& chunk : chunks) {
        std::memcpy(block + at, chunk.data(), chunk.size());
        at += chunk.size();
        std::vector<uint8_t>().swap(chunk);
    }
    file.take(block, static_cast<int32_t>(total));
    return succeeded();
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
    const ssize_t got = read_up_to(fd, bytes.data(), bytes.size());
    if (got < 0) return failed(std::strerror(errno));
    bytes.resize(static_cast<size_t>(got));  // shrank while read: keep what is there
    return succeeded();
}

LoadedFile::~LoadedFile() { release_buffer(input_); }

void LoadedFile::take(uint8_t* block, int32_t length) {
    release_buffer(input_);
    take_buffer_block(input_, block, length);
    size_ = length;
}

Status load_input_file(const std::string& path, LoadedFile& file) {
    InputFd fd;
    if (Status opened = open_input_file(path, {}, fd); !opened.ok()) return opened;
    return load_input_fd(fd.get(), file);
}

Status load_input_fd(int fd, LoadedFile& file) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return load_regular(fd, st.st_size, file);
    return load_stream(fd, file);
}
