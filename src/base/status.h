// What a function that can fail gives back: success, or the reason as one line of text
// for the program's main to show.
#pragma once

#include <string>
#include <utility>

struct [[nodiscard]] Status {
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

// Success.
inline Status succeeded() { return {}; }
// A failure for the reason given.
inline Status failed(std::string why) { return {std::move(why)}; }
