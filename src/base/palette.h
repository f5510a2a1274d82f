// A 16-entry palette: red, green, blue of entry n at bytes 3n, 3n + 1, 3n + 2.
#pragma once

#include <cstdint>

inline constexpr int kPaletteEntries = 16;
inline constexpr int kPaletteBytes = 48;

struct Palette {
    uint8_t rgb[kPaletteBytes];
};
