// A picture of colour indices with its colours, its place and pixel shape, and its texts:
// what the renderers make and the picture files of the tools carry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A text the picture carries: a keyword and its text.
struct ImageText {
    std::string keyword;
    std::string text;
};

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;                    // one colour index per pixel, row by row
    std::vector<std::array<uint8_t, 3>> colors;     // 8-bit red, green, blue of each index
    bool has_offset = false;                        // the picture's place on the screen, in pixels, is known
    int64_t offset_x = 0;                           // that place, else 0
    int64_t offset_y = 0;
    uint32_t pixels_per_unit_x = 0;                 // the pixel's shape, as a ratio; 0 for none
    uint32_t pixels_per_unit_y = 0;
    std::vector<ImageText> texts;
    bool own_indices = false;                       // read: the file's own indices, not numbered by colour
};
