// Indexed pictures to and from PNG files (libpng), and true-colour pictures to them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A tEXt chunk: a keyword and its text (written as iTXt, UTF-8, when the text is not ASCII).
struct PngText {
    std::string keyword;
    std::string text;
};

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;                    // one colour index per pixel, row by row
    std::vector<std::array<uint8_t, 3>> colors;     // 8-bit red, green, blue of each index
    bool has_offset = false;                        // an oFFs chunk: the picture's place in pixels
    int64_t offset_x = 0;                           // from oFFs, else 0
    int64_t offset_y = 0;
    uint32_t pixels_per_unit_x = 0;                 // pHYs, unit unknown: the pixel's shape; 0 for none
    uint32_t pixels_per_unit_y = 0;
    std::vector<PngText> texts;                     // tEXt chunks, written only
    bool own_indices = false;                       // read: the PNG's own indices, not numbered by colour
};

// Marks the pixels with the monitor's shape: the 400 lines fill a 4:3 tube, so a pixel is
// 1.2 times as tall as it is wide (pHYs 6:5).
void set_monitor_pixels(IndexedImage& image);
// Marks the pixels as square (pHYs 1:1), as in a picture stretched to the monitor's 4:3.
void set_square_pixels(IndexedImage& image);

// Writes an indexed PNG (bit depth 4, or 8 for more than 16 colours), with its oFFs, pHYs
// and tEXt chunks, through a temporary file renamed into place. "-" writes to standard
// output. On failure returns false with the reason in `error`.
bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string& error);
// The same for a true-colour picture: its size and chunks from `form` (whose pixels and
// colours are not used), its red, green, blue bytes, row by row, from `rgb`.
bool write_rgb_png(const std::string& path, const IndexedImage& form, const std::vector<uint8_t>& rgb,
                   std::string& error);

// Reads a PNG of at most 16 distinct opaque colours: indexed pictures whose pixels use
// only entries 0..15 keep their indices; any other (indexed, greyscale, RGB, RGBA, of any
// bit depth, expanded by libpng) is numbered by colour in order of first appearance.
// Anything else is refused with the reason in `error`.
bool read_png_16(const std::string& path, IndexedImage& image, std::string& error);
