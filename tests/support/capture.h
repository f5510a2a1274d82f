// Standard output or error of the test process caught in a temporary file for one scope,
// for code under test that prints; stdio's buffers are flushed at both ends.
#pragma once

#include <string>

class CapturedStream {
public:
    // Sends the descriptor (1 or 2) to a fresh temporary file.
    explicit CapturedStream(int fd);
    // Gives the descriptor back.
    ~CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    // Everything written to the descriptor so far.
    std::string text() const;

private:
    int fd_;
    int saved_ = -1;
    int file_ = -1;
};
