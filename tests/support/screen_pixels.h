// Pixels of the visible screen in tests, read and written as the machine shows them:
// pixel (x, y) is bit 7 - x % 8 of byte y * 80 + x / 8 in each plane, and plane p gives
// bit p of its colour index.
#pragma once

#include "pc98/screen.h"

#include <cstdint>
#include <string>

// The colour index of pixel (x, y) in four planes laid out as the screen's.
inline int planes_pixel(const uint8_t* const planes[kPlaneCount], int x, int y) {
    const int offset = y * kLineBytes + x / 8;
    int index = 0;
    for (int p = 0; p < kPlaneCount; ++p) index |= (planes[p][offset] >> (7 - (x & 7)) & 1) << p;
    return index;
}

// The colour index of pixel (x, y) of a screen device.
inline int get_pixel(const ScreenDevice& s, int x, int y) {
    const uint8_t* const planes[kPlaneCount] = {s.planes[0], s.planes[1], s.planes[2], s.planes[3]};
    return planes_pixel(planes, x, y);
}

// The colour index of pixel (x, y) of a screen dump (`pc98screen dump`: the visible bytes
// of planes 0..3, then the palette).
inline int dump_pixel(const std::string& dump, int x, int y) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(dump.data());
    const uint8_t* const planes[kPlaneCount] = {bytes, bytes + kPlaneVisibleBytes, bytes + 2 * kPlaneVisibleBytes,
                                                bytes + 3 * kPlaneVisibleBytes};
    return planes_pixel(planes, x, y);
}

// Sets pixel (x, y) of a screen device to the colour index, bit by bit across the planes.
inline void set_pixel(ScreenDevice& s, int x, int y, int index) {
    const int offset = y * kLineBytes + x / 8;
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    for (int p = 0; p < kPlaneCount; ++p) {
        if (index & (1 << p)) s.planes[p][offset] |= bit;
        else s.planes[p][offset] &= static_cast<uint8_t>(~bit);
    }
}
