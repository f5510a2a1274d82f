#include "support/capture.h"

#include <unistd.h>

#include <cstdio>

CapturedStream::CapturedStream(int fd) : fd_(fd) {
    std::fflush(nullptr);
    if (std::FILE* file = std::tmpfile()) {
        file_ = dup(fileno(file));
        std::fclose(file);
    }
    saved_ = dup(fd);
    if (file_ >= 0 && saved_ >= 0) dup2(file_, fd);
}

CapturedStream::~CapturedStream() {
    std::fflush(nullptr);
    if (saved_ >= 0) {
        dup2(saved_, fd_);
        close(saved_);
    }
    if (file_ >= 0) close(file_);
}

std::string CapturedStream::text() const {
    std::fflush(nullptr);
    std::string out;
    char buf[4096];
    for (off_t at = 0;;) {
        const ssize_t n = pread(file_, buf, sizeof buf, at);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return out;
}
