// The palette files for editors: a picture's colours as a GIMP palette (NAME-000.gpl) and
// as a one-row swatch PNG (NAME-000-palette.png, pixel n in colour n), which zrvunpack
// writes beside each PNG and `zrvpack --palette` reads, with the built-in presets.
//
// A GIMP palette is text: the line "GIMP Palette", optional "Name:" and "Columns:" lines,
// comments from "#", then one colour a line as red, green and blue (0..255) and a name.
#pragma once

#include "base/palette.h"
#include "base/status.h"
#include "png/colour_match.h"
#include "render/indexed_image.h"

#include <optional>
#include <string>
#include <vector>

// The swatch's name beside a PNG: "DIR/NAME-000.png" gives "DIR/NAME-000-palette.png".
std::string swatch_name(const std::string& png);
// The GIMP palette's name beside a PNG: "DIR/NAME-000.gpl".
std::string gimp_palette_name(const std::string& png);

// The GIMP palette of a picture's 16 colours, named `title`; each entry's name is its
// colour number and the register bytes it is shown from, as six hex digits.
std::string gimp_palette_text(const std::string& title, const std::vector<Rgb>& colours, const Palette& registers);

// The colours of GIMP palette text, entry n for number n; fails on more than 16 or none.
Status parse_gimp_palette(const std::string& text, ColourTarget& target);

// The swatch of the colours: one row, pixel n in colour n.
IndexedImage swatch_image(const std::vector<Rgb>& colours);

// The colours of a swatch PNG: one row of at most 16 opaque pixels, pixel n for number n.
Status swatch_colours(const PngColours& png, ColourTarget& target);

// A palette to match PNGs onto (`zrvpack --palette`), and the register bytes a zrv header
// stores for it.
struct PaletteChoice {
    std::string name;    // as given, for messages
    std::string swatch;  // the file, when it is a swatch PNG
    ColourTarget target;
    Palette registers{};  // a preset's own bytes; a file's colours as 4-bit values v / 17, rounded
};

// "preset:N" (0..6), a GIMP palette or a swatch PNG; fails with the reason.
Status read_palette_choice(const std::string& value, PaletteChoice& choice);
