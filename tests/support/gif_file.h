// Animated GIFs read back with giflib, frame by frame: each frame's rectangle, its own
// colour table, delay and transparent index, and the whole picture as a player shows it
// once the frame is drawn (transparent pixels leave what was there; the disposal of the
// frame before it done first).
#pragma once

#include "support/png_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct GifFrameRead {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::array<uint8_t, 3>> colours;  // its local colour table (empty without one)
    int delay = 0;                                // hundredths of a second
    int disposal = 0;
    int transparent = -1;                         // its transparent index, or -1
    RgbPicture shown;                             // the logical screen after drawing it
};

struct GifRead {
    std::string error;  // empty when the file was read whole
    int width = 0, height = 0;
    bool loops = false;  // a NETSCAPE2.0 extension is there
    std::vector<GifFrameRead> frames;
};

GifRead read_gif(const std::string& path);
