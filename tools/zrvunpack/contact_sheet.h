// zrvunpack --sheet: a contact sheet, every picture scaled down by a whole number (each
// pixel of the sheet the mean colour of its square of pixels), in rows of `columns` in
// the order given, each with its name under it in Unifont glyphs.
#pragma once

#include "render/glyph_font.h"
#include "render/indexed_image.h"

#include <cstdint>
#include <string>
#include <vector>

struct SheetTile {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // red, green, blue a pixel, row by row
    std::string label;
};

struct ContactSheet {
    int shrink = 4;   // each side divided by this
    int columns = 6;  // tiles a row
    std::vector<SheetTile> tiles;
};

// Adds the picture, scaled down at once, so that the sheet holds only its small copy.
void sheet_add(ContactSheet& sheet, const IndexedImage& picture, const std::string& label);

// The sheet's picture: its size in `form`, its red, green, blue rows in `rgb`. Every cell
// is as large as the largest tile, its name under it (cut to the cell's width), on a dark
// ground. An empty sheet is one empty cell.
void sheet_render(const ContactSheet& sheet, const GlyphFont& font, IndexedImage& form, std::vector<uint8_t>& rgb);
