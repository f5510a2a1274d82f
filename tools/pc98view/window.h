// The live window: the virtual PC-9801's monitor and keyboard.
#pragma once

#include "device_watch.h"

#include "render/glyph_font.h"
#include "render/pixel_shape.h"

inline constexpr int kMaxViewScale = 8;

struct WindowOptions {
    int scale = 0;                 // whole scale of the picture; 0 = the largest that fits the display
    PixelShape shape = PS_SQUARE;  // square pixels, or the 4:3 stretch
    bool text_layer = true;        // the text layer in front of the graphics
    bool fullscreen = false;
    const GlyphFont* font = nullptr;  // the text layer's glyphs; empty: cells and cursor without characters
};

// Shows the device until Alt+Q or the window is closed, following its path; keys typed go
// to its key buffer (none when it may only be read). Returns the exit code.
int run_window(WatchedDevice& device, const WindowOptions& options);
