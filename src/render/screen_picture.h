// The screen as the monitor shows it: the graphics planes in the palette registers and,
// in front of them, the text screen in the machine's eight text colours.
#pragma once

#include "pc98/screen.h"
#include "render/glyph_font.h"
#include "render/indexed_image.h"

// Text colour n (bit 0 blue, 1 red, 2 green) is colour index kTextColourBase + n.
inline constexpr int kTextColourBase = 16;

// Whether the blinking parts of the text screen are lit.
struct TextBlink {
    bool cursor_on = true;
    bool characters_on = true;
};

struct PictureLayers {
    bool black_while_graphics_off = false;  // as the monitor shows it; else the planes always
    const GlyphFont* text = nullptr;        // the text layer in these glyphs; nullptr: graphics alone
    TextBlink blink;
};

// The visible 640 x 400 screen: colour indices 0..15 in the palette registers (each value
// v shown as (v & 15) * 17), and with the text layer 16..23 in the text colours. The text
// layer is drawn while the text screen is on: character pixels in their colour, the rest
// of a cell transparent unless reversed; underline on the cell's last line; secret and
// unlit blinking characters blank; the function-key row over row 25 while it is shown;
// the cursor, while shown and lit, as an underline of two lines in white.
IndexedImage screen_picture(const ScreenDevice& s, const PictureLayers& layers);

// The same in parts: the picture's colours, and its pixels on the lines of text rows
// row0 to row1 - 1 (16 lines a row) drawn into a 640 x 400 picture.
std::vector<std::array<uint8_t, 3>> picture_colours(const ScreenDevice& s, const PictureLayers& layers);
void draw_text_rows(const ScreenDevice& s, const PictureLayers& layers, int row0, int row1, uint8_t* pixels);

// With more than 16 palette entries, keeps only those the pixels use (in index order),
// so that a picture of 16 colours or fewer is written as a 4-bit PNG.
void drop_unused_colours(IndexedImage& image);
