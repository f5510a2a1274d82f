// The live window: the virtual PC-9801's monitor and keyboard.
#pragma once

#include "pc98/screen.h"
#include "render/glyph_font.h"

#include <string>

inline constexpr int kMaxViewScale = 8;

struct WindowOptions {
    int scale = 0;          // whole scale of the picture; 0 = the largest that fits the display
    bool aspect = true;     // the monitor's 4:3 shape; false = 640 x 400 pixels as they are
    bool fullscreen = false;
    const GlyphFont* font = nullptr;  // the text layer's glyphs; empty: cells and cursor without characters
};

// Shows the screen until Alt+Q or the window is closed; keys typed go to `keys` (none
// when it is null). Returns the exit code.
int run_window(const ScreenDevice& s, KeyQueue* keys, const std::string& device_path, const WindowOptions& options);
