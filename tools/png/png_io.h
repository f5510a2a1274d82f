// Indexed pictures to and from PNG files (libpng), and true-colour pictures to them. The
// picture's place is its oFFs chunk, its pixel shape its pHYs chunk (unit unknown), its
// texts tEXt chunks (iTXt, UTF-8, when a text is not ASCII).
#pragma once

#include "base/status.h"
#include "render/indexed_image.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes an indexed PNG (bit depth 4, or 8 for more than 16 colours), with its oFFs, pHYs
// and tEXt chunks, through a temporary file renamed into place. "-" writes to standard output.
Status write_indexed_png(const std::string& path, const IndexedImage& image);
// The same for a true-colour picture: its size and chunks from `form` (whose pixels and
// colours are not used), its red, green, blue bytes, row by row, from `rgb`.
Status write_rgb_png(const std::string& path, const IndexedImage& form, const std::vector<uint8_t>& rgb);

// Reads a PNG of at most 16 distinct opaque colours: indexed pictures whose pixels use
// only entries 0..15 keep their indices; any other (indexed, greyscale, RGB, RGBA, of any
// bit depth, expanded by libpng) is numbered by colour in order of first appearance.
// Anything else is refused with the reason.
Status read_png_16(const std::string& path, IndexedImage& image);
