// The files the tools read: regular files only, opened without blocking (a FIFO or a
// device named as an input never hangs the program) and checked on the descriptor that
// was opened, so that a file swapped after a check is never the one read.
#pragma once

#include "base/picture_input.h"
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

// A picture file read whole into the loader's own kind of block (its data, then the zeroed
// spare bytes), the one copy of it that is held; released with the object.
class LoadedFile {
public:
    LoadedFile() = default;
    ~LoadedFile();
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;

    // The bytes behind a cursor at their start; each walk takes a copy of this record.
    const PictureInput& input() const { return input_; }
    size_t size() const { return static_cast<size_t>(size_); }
    // Takes in a block of `length` bytes of data made by new_buffer_block.
    void take(uint8_t* block, int32_t length);

private:
    PictureInput input_;
    int32_t size_ = 0;
};

// Reads the regular file whole, refusing what the loader could not hold. Fails with the
// reason: missing, unreadable, not a regular file, empty, too large for the loader.
Status load_input_file(const std::string& path, LoadedFile& file);
// Reads the open descriptor (standard input, a pipe or a file) to its end, the same way.
Status load_input_fd(int fd, LoadedFile& file);
