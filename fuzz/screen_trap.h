// An in-memory screen for the fuzz targets that traps any change outside the planes and
// the palette registers: the decoders and the picture loop may write nothing else.
#pragma once

#include "pc98/screen.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

// A power-on screen with a pattern in its planes, so that a wrong offset shows.
inline const ScreenDevice& pristine_screen() {
    static const std::unique_ptr<ScreenDevice> pristine = [] {
        auto s = std::make_unique<ScreenDevice>();
        screen_power_on(*s);
        for (int p = 0; p < kPlaneCount; ++p)
            for (int o = 0; o < kPlaneStorageBytes; ++o) s->planes[p][o] = static_cast<uint8_t>(o * 7 + p);
        return s;
    }();
    return *pristine;
}

// The screen of one run, laid anew from the pristine one.
inline ScreenDevice& fresh_trapped_screen() {
    static const std::unique_ptr<ScreenDevice> screen = std::make_unique<ScreenDevice>();
    std::memcpy(screen.get(), &pristine_screen(), sizeof(ScreenDevice));
    return *screen;
}

// Aborts when a byte of the run's screen outside the planes and the palette registers
// has changed.
inline void check_trapped_screen(const ScreenDevice& s) {
    const auto* now = reinterpret_cast<const unsigned char*>(&s);
    const auto* then = reinterpret_cast<const unsigned char*>(&pristine_screen());
    const size_t palette = offsetof(ScreenDevice, palette);
    const size_t after_palette = palette + sizeof(ScreenDevice::palette);
    const size_t planes = offsetof(ScreenDevice, planes);
    const size_t after_planes = planes + sizeof(ScreenDevice::planes);
    if (std::memcmp(now, then, palette) != 0 ||
        std::memcmp(now + after_palette, then + after_palette, planes - after_palette) != 0 ||
        std::memcmp(now + after_planes, then + after_planes, sizeof(ScreenDevice) - after_planes) != 0)
        std::abort();
}
