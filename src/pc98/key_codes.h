// Key codes of the machine's keyboard as its MS-DOS console gives them to a program.
#pragma once

#include <cstdint>

inline constexpr uint8_t kBreakCode = 0x03;  // Ctrl+C, the break key
