// The files the tools read: regular files only, opened without blocking (a FIFO or a
// device named as an input never hangs the program) and checked on the descriptor that
// was opened, so that a file swapped after a check is never the one read.
#pragma once

#include "base/status.h"

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An open descriptor, closed with the object.
class InputFd {
public:
    InputFd() = default;
    explicit InputFd(int fd) : fd_(fd) {}
    ~InputFd();
    InputFd(InputFd&& other) noexcept : fd_(other.release()) {}
    InputFd& operator=(InputFd&& other) noexcept;
    InputFd(const InputFd&) = delete;
    InputFd& operator=(const InputFd&) = delete;

    int get() const { return fd_; }
    // Gives the descriptor up to the caller.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// Where a path is looked for.
struct InputPlace {
    int dir_fd = AT_FDCWD;      // a relative path starts from this directory
    bool beneath = false;       // only inside it: no absolute path, no way out through ".." or a link
    bool same_unreadable = false;  // a missing and an unreadable file get one message
};

// The message for a file that is missing or unreadable, under `same_unreadable`.
inline constexpr const char* kCannotRead = "cannot be read (missing, or no permission)";
// The message for a path that leaves the directory, under `beneath`.
inline constexpr const char* kOutsideDirectory = "lies outside the directory";

// Opens the regular file for reading, with blocking reads. Fails with the reason: missing,
// unreadable, a directory, not a regular file, outside the directory.
Status open_input_file(const std::string& path, const InputPlace& place, InputFd& fd);

// Reads the open file whole; fails with `too_large` when it holds more than `limit` bytes.
Status read_whole_file(int fd, size_t limit, const char* too_large, std::vector<uint8_t>& bytes);

// The picture files that zrvunpack reads: the regular file whole, refusing what the
// loader could not hold. Fails with the reason: missing, unreadable, not a regular file,
// empty, too large for the loader.
Status read_input_file(const std::string& path, std::vector<uint8_t>& bytes);
