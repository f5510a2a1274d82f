// Colour numbers for the pixels of a PNG: by the colours a picture's 16 numbers show, so
// that an editor may reorder, drop or add palette entries or save in true colour; or,
// with no palette to match, in order of first appearance.
#pragma once

#include "base/palette.h"
#include "base/status.h"
#include "png/png_io.h"
#include "render/indexed_image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Rgb = std::array<uint8_t, 3>;

// The colours a picture's numbers show, for matching a PNG onto them.
struct ColourTarget {
    std::array<Rgb, kPaletteEntries> rgb{};
    std::array<bool, kPaletteEntries> present{};  // numbers a pixel may take (a palette file may list fewer)
};

// All 16 numbers, each showing its colour.
ColourTarget target_of_colours(const std::vector<Rgb>& colours);

// How ties and colours that the target lacks are settled.
struct MatchRules {
    // The number each pixel had in the unpacked picture, one a pixel, or empty: it settles
    // a tie that the PNG's index does not.
    const std::vector<uint8_t>* original = nullptr;
    bool nearest = false;  // a colour the target lacks takes the nearest one's number
};

// The numbers found, and the pixels whose colour the target lacks.
struct ColourMatch {
    std::vector<uint8_t> numbers;  // one colour number a pixel, row by row
    size_t unmatched = 0;          // pixels of colours the target lacks (under `nearest`, moved)
    size_t first_unmatched = 0;    // the first of them, row by row
    Rgb first_colour{};            // its colour
};

// Gives each pixel the number whose colour it shows. Where several numbers show it, the
// PNG's index decides if the PNG still holds that colour at each of their entries (it kept
// them apart, as zrvunpack wrote them); else the pixel's number in `original`, if it is
// one of them; else the lowest. A colour the target lacks is counted (and, under
// `nearest`, takes the number of the colour nearest to it: the least sum of the squared
// differences of red, green and blue, 0..255 each; of equally near ones the lowest
// number, ties settled as above). Fails, naming the first one, when a pixel is not opaque.
Status match_colours(const PngColours& png, const ColourTarget& target, const MatchRules& rules, ColourMatch& match);

// Numbers the colours as plain zrvpack does without a palette: an indexed PNG whose pixels
// use only entries 0..15 keeps its indices, any other is numbered by colour in order of
// first appearance. `colour_count` is the number of distinct colours; the image is filled
// only when there are at most 16. Fails, naming the first one, when a pixel is not opaque.
Status number_by_appearance(const PngColours& png, IndexedImage& image, size_t& colour_count);

// Fails, naming the first pixel that is not opaque and how many there are.
Status all_opaque(const PngColours& png);

// The message for a PNG of too many colours, with their count.
std::string too_many_colours(size_t colour_count);

// "#rrggbb".
std::string colour_text(const Rgb& colour);
