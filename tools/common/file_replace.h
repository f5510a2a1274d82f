// Replacing a file only by a whole one: the bytes go to a temporary file in the same
// directory, reach the disk, and are then renamed over the name.
#pragma once

#include <cstddef>
#include <string>

// Writes `size` bytes as the file `path`. On failure the file at `path` is as it was, no
// temporary file is left, and `error` holds the reason.
bool replace_file(const std::string& path, const void* data, size_t size, std::string& error);
