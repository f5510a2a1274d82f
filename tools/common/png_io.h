// Indexed pictures of at most 16 colours, to and from PNG files (libpng).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;                    // one colour index 0..15 per pixel, row by row
    std::vector<std::array<uint8_t, 3>> colors;     // 8-bit red, green, blue of each index
    int offset_x = 0;                               // position from a PNG oFFs chunk in pixels, else 0
    int offset_y = 0;
};

// Writes an indexed PNG (bit depth 4) through a temporary file renamed into place.
// "-" writes to standard output. On failure returns false with the reason in `error`.
bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string& error);

// Reads an indexed PNG of at most 16 colours, or a true-colour PNG with at most 16
// distinct colours (its indices in order of first appearance). Anything else is refused
// with the reason in `error`.
bool read_png_16(const std::string& path, IndexedImage& image, std::string& error);
