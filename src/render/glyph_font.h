// Bitmap glyphs of 8 x 16 (half-width) and 16 x 16 (full-width) pixels, read from GNU
// Unifont's .hex format: one glyph a line, "CODEPOINT:HEXBITS", 32 hex digits for an
// 8-pixel-wide glyph, 64 for a 16-pixel-wide one, 16 lines each.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

struct Glyph {
    uint8_t width = 8;     // 8 or 16 pixels
    uint16_t rows[16]{};   // one row a line, the leftmost pixel in bit 15
};

struct GlyphFont {
    std::unordered_map<char32_t, Glyph> glyphs;
};

// Adds every glyph line of .hex text to the font (a later glyph of a character replaces
// an earlier one); lines that are no glyph are passed over. The number of glyphs read.
size_t add_hex_glyphs(GlyphFont& font, std::string_view hex);

// The glyph of a character, or nullptr when the font has none.
const Glyph* find_glyph(const GlyphFont& font, char32_t c);
