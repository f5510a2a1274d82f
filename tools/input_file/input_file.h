// The picture files that zrvunpack reads: whole, bounded, regular files only.
#pragma once

#include "base/status.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the regular file whole. Fails with the reason: missing, unreadable, not a regular
// file, empty, too large for the loader.
Status read_input_file(const std::string& path, std::vector<uint8_t>& bytes);
