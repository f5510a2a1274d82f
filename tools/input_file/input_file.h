// The picture files that the tools read: whole, bounded, regular files only.
#pragma once

#include "base/status.h"
#include "load/buffer_block.h"

#include <cstdint>
#include <string>
#include <vector>

// The most a reader takes, and what it says of a larger file.
struct InputBound {
    int64_t bytes;
    const char* refusal;
};
inline constexpr InputBound kLoaderInput = {kMaxBufferLength, "too large for the loader"};

// Reads the regular file whole. Fails with the reason: missing, unreadable, not a regular
// file, empty, larger than the bound.
Status read_input_file(const std::string& path, std::vector<uint8_t>& bytes, const InputBound& bound = kLoaderInput);
