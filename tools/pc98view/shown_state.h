// What the window shows, taken from the device only where it changed: an unchanged device
// costs one compare a frame, and nothing is converted or drawn.
#pragma once

#include "render/screen_picture.h"
#include "pc98/screen.h"

#include <cstdint>

// The blink phases at a frame count: the cursor changes every 32 frames, blinking
// characters every 32 as well (about 1.8 times a second at 56.42 Hz).
TextBlink blink_phase(uint64_t frame);

// Bands of the screen, one a text row of 16 lines: bit r stands for row r.
using Bands = uint32_t;
inline constexpr Bands kAllBands = (1u << kTextRows) - 1;

struct ShownState {
    ScreenDevice screen;      // a still copy of the device, for drawing a consistent frame
    TextBlink blink;          // the phases drawn; a phase that shows nothing stays lit
    bool valid = false;       // false until the first frame is taken, and after the view changed
};

// What differs between the device and the frame drawn.
struct Changes {
    Bands bands = 0;       // the bands whose pixels are to be drawn again
    bool colours = false;  // the palette the pixels show in (every pixel's colour may change)
};

// Takes the device into `shown` where what the window shows differs from it (planes,
// palette, display switches, the text screen and its blink phases while the text layer
// is drawn): the bands to draw again, and whether the colours changed. A palette change
// alone redraws no band.
Changes take_changes(const ScreenDevice& s, TextBlink phase, bool text_layer, ShownState& shown);
