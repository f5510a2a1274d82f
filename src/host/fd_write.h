// Writing whole byte runs to a file descriptor, also from a signal handler.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Writes all bytes to the descriptor, through interruptions: true when it took them all.
// Only write(2) is called, so a signal handler may use it.
inline bool write_all(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}
