// Composing the graphics planes and the text layer into one picture of colour indices.
#include "render/screen_picture.h"

#include "pc98/shared_field.h"
#include "render/screen_image.h"
#include "render/text_cells.h"

#include <algorithm>

namespace {

constexpr int kCursorLines = 2;  // the cursor: the last two lines of its cell

// The planes' colour indices of lines y0..y1 - 1, eight pixels a byte.
void draw_graphics(const ScreenDevice& s, int y0, int y1, uint8_t* out) {
    for (int offset = y0 * kLineBytes; offset < y1 * kLineBytes; ++offset) {
        const uint8_t b0 = s.planes[0][offset], b1 = s.planes[1][offset], b2 = s.planes[2][offset],
                      b3 = s.planes[3][offset];
        uint8_t* px = out + offset * 8;
        for (int bit = 7; bit >= 0; --bit)
            *px++ = static_cast<uint8_t>((b0 >> bit & 1) | (b1 >> bit & 1) << 1 | (b2 >> bit & 1) << 2 |
                                         (b3 >> bit & 1) << 3);
    }
}

// The colour index of an attribute's text colour.
uint8_t text_colour(uint8_t attribute) {
    return static_cast<uint8_t>(kTextColourBase + ((attribute & TA_BLUE) ? 1 : 0) + ((attribute & TA_RED) ? 2 : 0) +
                                ((attribute & TA_GREEN) ? 4 : 0));
}

// One character cell (8 pixels wide, or 16 for a full-width character) at column, row.
void draw_cell(const TextCell& cell, int column, int row, const GlyphFont& font, bool characters_on, uint8_t* out) {
    const int width = cell.part == CELL_FULL_LEFT ? 16 : 8;
    const uint8_t attribute = cell.attribute;
    const bool lit = (attribute & TA_SHOWN) && (characters_on || !(attribute & TA_BLINK));
    const Glyph* glyph = lit ? find_glyph(font, cell_character(cell)) : nullptr;
    const uint8_t colour = text_colour(attribute);
    for (int line = 0; line < kCellHeight; ++line) {
        uint16_t bits = glyph ? glyph->rows[line] : 0;
        if (lit && (attribute & TA_UNDERLINE) && line == kCellHeight - 1) bits = 0xFFFF;
        if (attribute & TA_REVERSE) bits = static_cast<uint16_t>(~bits);
        uint8_t* px = out + (row * kCellHeight + line) * kScreenWidth + column * kCellWidth;
        for (int x = 0; x < width && column * kCellWidth + x < kScreenWidth; ++x)
            if (bits & (0x8000 >> x)) px[x] = colour;
    }
}

// The text layer in front of the graphics, on the text rows from row0 to row1 - 1.
void draw_text(const TextScreen& t, const GlyphFont& font, TextBlink blink, int row0, int row1, uint8_t* out) {
    for (int row = row0; row < row1; ++row) {
        const TextRow cells = shown_text_row(t, row);
        for (int column = 0; column < kTextColumns; ++column) {
            const TextCell& cell = cells[static_cast<size_t>(column)];
            if (cell.part != CELL_FULL_RIGHT) draw_cell(cell, column, row, font, blink.characters_on, out);
        }
    }
    // The device may change under the reader: each field is read once, and bounded here.
    const int cursor_row = read_once(t.cursor_row), cursor_column = read_once(t.cursor_column);
    if (!t.cursor_shown || !blink.cursor_on || cursor_row < row0 || cursor_row >= row1 ||
        cursor_column >= kTextColumns)
        return;
    const uint8_t white = text_colour(kTextWhite);
    for (int line = kCellHeight - kCursorLines; line < kCellHeight; ++line) {
        uint8_t* px = out + (cursor_row * kCellHeight + line) * kScreenWidth + cursor_column * kCellWidth;
        for (int x = 0; x < kCellWidth; ++x) px[x] = white;
    }
}

}  // namespace

IndexedImage screen_picture(const ScreenDevice& s, const PictureLayers& layers) {
    IndexedImage image;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.pixels.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    image.colors = picture_colours(s, layers);
    draw_text_rows(s, layers, 0, kTextRows, image.pixels.data());
    return image;
}

std::vector<std::array<uint8_t, 3>> picture_colours(const ScreenDevice& s, const PictureLayers& layers) {
    std::vector<std::array<uint8_t, 3>> colours = shown_colors(read_palette_registers(s));
    if (!s.graphics_on && layers.black_while_graphics_off) colours.assign(kPaletteEntries, {0, 0, 0});
    if (layers.text)
        for (int n = 0; n < 8; ++n)
            colours.push_back({uint8_t(n & 2 ? 255 : 0), uint8_t(n & 4 ? 255 : 0), uint8_t(n & 1 ? 255 : 0)});
    return colours;
}

void draw_text_rows(const ScreenDevice& s, const PictureLayers& layers, int row0, int row1, uint8_t* pixels) {
    const int y0 = row0 * kCellHeight, y1 = row1 * kCellHeight;
    if (s.graphics_on || !layers.black_while_graphics_off) {
        draw_graphics(s, y0, y1, pixels);
    } else {
        std::fill(pixels + y0 * kScreenWidth, pixels + y1 * kScreenWidth, 0);
    }
    if (layers.text && !s.text_hidden) draw_text(s.text, *layers.text, layers.blink, row0, row1, pixels);
}

void drop_unused_colours(IndexedImage& image) {
    if (image.colors.size() <= 16) return;
    std::vector<int> new_index(image.colors.size(), -1);
    for (uint8_t index : image.pixels) new_index[index] = 0;
    std::vector<std::array<uint8_t, 3>> kept;
    for (size_t n = 0; n < image.colors.size(); ++n)
        if (new_index[n] == 0) {
            new_index[n] = static_cast<int>(kept.size());
            kept.push_back(image.colors[n]);
        }
    for (uint8_t& index : image.pixels) index = static_cast<uint8_t>(new_index[index]);
    image.colors = std::move(kept);
}
