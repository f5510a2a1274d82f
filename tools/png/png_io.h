// Indexed pictures to and from PNG files (libpng), and true-colour pictures to them. The
// picture's place is its oFFs chunk, its pixel shape its pHYs chunk (unit unknown), its
// texts tEXt chunks (iTXt, UTF-8, when a text is not ASCII).
#pragma once

#include "base/status.h"
#include "host/file_replace.h"
#include "input_file/input_file.h"
#include "render/indexed_image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Writes an indexed PNG (bit depth 4, or 8 for more than 16 colours), with its oFFs, pHYs
// and tEXt chunks, through a temporary file renamed into place, synced to the disk first
// unless told otherwise (a program that writes many syncs them once at its end). "-"
// writes to standard output.
Status write_indexed_png(const std::string& path, const IndexedImage& image, FileSync sync = FileSync::kBeforeRename);
// The bytes of that PNG, for a program that writes them itself.
Status encode_indexed_png(const IndexedImage& image, std::vector<uint8_t>& bytes);
// The same for a true-colour picture: its size and chunks from `form` (whose pixels and
// colours are not used), its red, green, blue bytes, row by row, from `rgb`.
Status write_rgb_png(const std::string& path, const IndexedImage& form, const std::vector<uint8_t>& rgb,
                     FileSync sync = FileSync::kBeforeRename);

// A true-colour PNG written a row at a time, straight into its file: through a temporary
// file renamed into place once the last row is in ("-": standard output), so that no more
// than a row of it is held. On any failure, or without finish, nothing takes the name.
class RgbPngStream {
public:
    RgbPngStream();
    ~RgbPngStream();
    RgbPngStream(const RgbPngStream&) = delete;
    RgbPngStream& operator=(const RgbPngStream&) = delete;

    // Starts the file: its size and chunks from `form` (whose pixels are not used).
    Status open(const std::string& path, const IndexedImage& form);
    // The next row's red, green, blue bytes, form.width pixels of them.
    Status row(const uint8_t* rgb);
    // After the last row: ends the PNG and gives the file its name.
    Status finish(FileSync sync);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A PNG's pixels as the colours they show: an indexed picture as indices into its palette
// (each entry's alpha from its tRNS chunk), any other (greyscale, RGB, with or without
// alpha, of any bit depth) expanded by libpng to 8-bit red, green, blue and alpha.
struct PngColours {
    int width = 0;
    int height = 0;
    bool has_offset = false;  // an oFFs chunk in pixels
    int64_t offset_x = 0;
    int64_t offset_y = 0;
    bool indexed = false;
    std::vector<std::array<uint8_t, 4>> palette;  // indexed: red, green, blue, alpha of each entry
    std::vector<uint8_t> pixels;                  // indexed: one index a pixel; else four bytes a pixel

    // The red, green, blue and alpha of pixel i (row by row).
    std::array<uint8_t, 4> colour(size_t i) const {
        if (indexed) return palette[pixels[i]];
        return {pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2], pixels[4 * i + 3]};
    }
};

// The largest sides read unless less is asked for: far beyond any picture of the screen.
inline constexpr int kMaxPngSide = 4096;

// Reads the PNG from the open file, refusing one wider than max_width or taller than
// max_height before its pixels are read; fails with the reason on anything else that is
// not a PNG of pixels within its palette.
Status read_png_colours(InputFd file, PngColours& png, int max_width = kMaxPngSide, int max_height = kMaxPngSide);

// Reads a PNG of at most 16 distinct opaque colours: indexed pictures whose pixels use
// only entries 0..15 keep their indices; any other (indexed, greyscale, RGB, RGBA, of any
// bit depth, expanded by libpng) is numbered by colour in order of first appearance.
// Anything else is refused with the reason.
Status read_png_16(const std::string& path, IndexedImage& image);
