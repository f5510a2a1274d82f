// Drawing single pixels into a screen device from tests.
#pragma once

#include "pc98/screen.h"

// Sets pixel (x, y) of the visible screen to the colour index, bit by bit across the planes.
inline void set_pixel(ScreenDevice& s, int x, int y, int index) {
    const int offset = y * kLineBytes + x / 8;
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    for (int p = 0; p < kPlaneCount; ++p) {
        if (index & (1 << p)) s.planes[p][offset] |= bit;
        else s.planes[p][offset] &= static_cast<uint8_t>(~bit);
    }
}
