// zrvpack's PNG inputs as colour numbers: matched onto a palette, or numbered by colour,
// with the messages that say what a PNG lacks and how to mend it.
#pragma once

#include "base/status.h"
#include "png/colour_match.h"
#include "render/indexed_image.h"

#include <cstddef>
#include <string>

// What a match onto a palette is for, for its messages.
struct MatchContext {
    std::string png;        // the PNG's name
    std::string palette;    // what the palette is: "the palette of picture 3 (its own)", "preset:2", ...
    std::string swatch;     // a swatch of that palette beside the PNG, or empty
    std::string more_hint;  // said after the ways to mend, or empty
};

// Numbers the PNG's pixels by the target's colours into `image` (its colours the target's).
// `off_palette` counts the pixels of colours the target lacks: refused with the count, the
// first pixel and its colour and the ways to mend it, unless rules.nearest moved them.
Status match_onto(const PngColours& png, const ColourTarget& target, const MatchRules& rules,
                  const MatchContext& context, IndexedImage& image, size_t& off_palette);

// The pixels of colours the target lacks, as a message: how many, the first one and its colour.
std::string unmatched_text(const PngColours& png, const ColourMatch& match);

// The note for pixels moved to the nearest colour.
std::string moved_note(size_t moved);

// The message for a PNG of more than 16 colours, numbered by colour without a palette: the
// count and a command that maps them onto its picture's colours (when zrvunpack's swatch
// is beside it) or reduces them, without dithering either way.
std::string too_many_colours_hint(const std::string& png, size_t colour_count);

// Fails when a pixel of the PNG is not opaque: how many, the first one, and the command
// that makes them opaque.
Status opaque_input(const PngColours& png, const std::string& name);

// A file name as a shell word that gives it back: as it is when it holds only safe
// characters, else quoted; "./" before a name that starts with '-'.
std::string shell_word(const std::string& name);
