// PNG files written and read with libpng's full interface in tests, independently of the
// project's own PNG code: any colour type and bit depth out, the ancillary chunks back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct PngInput {
    int width = 0, height = 0;
    int bit_depth = 8;
    int color_type = 0;                               // PNG_COLOR_TYPE_*
    std::vector<int> samples;                         // every sample of every pixel, row by row
    std::vector<std::array<uint8_t, 3>> palette;      // for PNG_COLOR_TYPE_PALETTE
    std::optional<std::array<int32_t, 2>> offset;     // an oFFs chunk in pixels
};

// Writes the PNG; an empty string on success, else libpng's message.
std::string write_png_input(const std::string& path, const PngInput& input);

// The ancillary chunks of a PNG file.
struct PngChunks {
    std::string error;                             // empty when the file was read
    int width = 0, height = 0;
    std::optional<std::array<int32_t, 2>> offset;  // oFFs in pixels
    int offset_unit = -1;
    std::optional<std::array<uint32_t, 2>> pixels_per_unit;  // pHYs
    int pixels_per_unit_unit = -1;
    std::map<std::string, std::string> texts;      // tEXt, zTXt and iTXt by keyword
};
PngChunks read_png_chunks(const std::string& path);

// A picture as 8-bit red, green, blue pixels.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::array<uint8_t, 3>> rgb;  // row by row
    const std::array<uint8_t, 3>& at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// Any PNG file's pixels as RGB (libpng's simplified reader); false when it cannot be read.
bool read_png_rgb(const std::string& path, RgbPicture& out);
