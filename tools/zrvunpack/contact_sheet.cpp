// The contact sheet: small copies side by side, names drawn with the text layer's glyphs.
#include "contact_sheet.h"

#include "pc98/shift_jis.h"

#include <iconv.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kGap = 8;          // pixels around and between the cells
constexpr int kLabelLines = 16;  // one row of glyphs
constexpr std::array<uint8_t, 3> kGround = {32, 32, 32};
constexpr std::array<uint8_t, 3> kInk = {224, 224, 224};

// The characters of a name: UTF-8 as it is, any other as code page 932, a byte that
// gives no character as '?'.
std::u32string characters_of(const std::string& name) {
    const bool utf8 = is_utf8(name.data(), name.size());
    iconv_t convert = iconv_open("UTF-32LE", utf8 ? "UTF-8" : "CP932");
    std::u32string out;
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        for (unsigned char c : name) out += c < 0x80 ? char32_t(c) : U'?';
        return out;
    }
    char* in = const_cast<char*>(name.data());
    size_t in_left = name.size();
    while (in_left > 0) {
        char32_t c = 0;
        char* at = reinterpret_cast<char*>(&c);
        size_t out_left = sizeof c;
        if (iconv(convert, &in, &in_left, &at, &out_left) == static_cast<size_t>(-1) && out_left == sizeof c) {
            ++in, --in_left;  // no character here: one byte passed over
            c = U'?';
        }
        out += c;
    }
    iconv_close(convert);
    return out;
}

// Puts a pixel of the colour in the sheet's rows.
void put(std::vector<uint8_t>& rgb, int width, int x, int y, const std::array<uint8_t, 3>& colour) {
    std::copy(colour.begin(), colour.end(), rgb.begin() + (static_cast<size_t>(y) * width + x) * 3);
}

// Draws the label from (x, y), no wider than `room` pixels.
void draw_label(std::vector<uint8_t>& rgb, int width, int x, int y, int room, const std::u32string& label,
                const GlyphFont& font) {
    for (char32_t c : label) {
        const Glyph* glyph = find_glyph(font, c);
        if (!glyph) glyph = find_glyph(font, U'?');
        const int glyph_width = glyph ? glyph->width : 8;
        if (glyph_width > room) return;
        for (int line = 0; glyph && line < kLabelLines; ++line)
            for (int dx = 0; dx < glyph_width; ++dx)
                if (glyph->rows[line] >> (15 - dx) & 1) put(rgb, width, x + dx, y + line, kInk);
        x += glyph_width, room -= glyph_width;
    }
}

}  // namespace

void sheet_add(ContactSheet& sheet, const IndexedImage& picture, const std::string& label) {
    const int n = sheet.shrink;
    SheetTile tile;
    tile.width = std::max(1, picture.width / n);
    tile.height = std::max(1, picture.height / n);
    tile.label = label;
    tile.rgb.resize(static_cast<size_t>(tile.width) * tile.height * 3);
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
            std::array<int, 3> sum{};
            int count = 0;
            for (int sy = y * n; sy < std::min(picture.height, (y + 1) * n); ++sy)
                for (int sx = x * n; sx < std::min(picture.width, (x + 1) * n); ++sx, ++count) {
                    const auto& colour = picture.colors[picture.pixels[static_cast<size_t>(sy) * picture.width + sx]];
                    for (int c = 0; c < 3; ++c) sum[c] += colour[c];
                }
            for (int c = 0; c < 3; ++c)
                tile.rgb[(static_cast<size_t>(y) * tile.width + x) * 3 + c] =
                    static_cast<uint8_t>((sum[c] + count / 2) / std::max(count, 1));
        }
    sheet.tiles.push_back(std::move(tile));
}

void sheet_render(const ContactSheet& sheet, const GlyphFont& font, IndexedImage& form, std::vector<uint8_t>& rgb) {
    int cell_width = 8, cell_height = 1;
    for (const SheetTile& t : sheet.tiles) cell_width = std::max(cell_width, t.width), cell_height = std::max(cell_height, t.height);
    const int count = std::max<int>(1, static_cast<int>(sheet.tiles.size()));
    const int columns = std::min(sheet.columns, count), rows = (count + columns - 1) / columns;
    const int step_x = cell_width + kGap, step_y = cell_height + 4 + kLabelLines + kGap;
    form = IndexedImage{};
    form.width = kGap + columns * step_x;
    form.height = kGap + rows * step_y;
    rgb.assign(static_cast<size_t>(form.width) * form.height * 3, 0);
    for (int y = 0; y < form.height; ++y)
        for (int x = 0; x < form.width; ++x) put(rgb, form.width, x, y, kGround);
    for (size_t i = 0; i < sheet.tiles.size(); ++i) {
        const SheetTile& t = sheet.tiles[i];
        const int x0 = kGap + static_cast<int>(i % columns) * step_x, y0 = kGap + static_cast<int>(i / columns) * step_y;
        for (int y = 0; y < t.height; ++y)
            std::copy_n(t.rgb.begin() + static_cast<size_t>(y) * t.width * 3, t.width * 3,
                        rgb.begin() + (static_cast<size_t>(y0 + y) * form.width + x0) * 3);
        draw_label(rgb, form.width, x0, y0 + cell_height + 4, cell_width, characters_of(t.label), font);
    }
}
