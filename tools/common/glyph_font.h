// Bitmap glyphs of 8 x 16 (half-width) and 16 x 16 (full-width) pixels from GNU
// Unifont's .hex files, as Debian's unifont package installs them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

struct Glyph {
    uint8_t width = 8;     // 8 or 16 pixels
    uint16_t rows[16]{};   // one row a line, the leftmost pixel in bit 15
};

class GlyphFont {
public:
    // Loads the first of the Japanese and the plain Unifont files that is there; false
    // with the reason in `error` when neither can be read.
    bool load(std::string& error);
    // Loads one .hex file.
    bool load_file(const std::string& path, std::string& error);
    // The glyph of a character, or nullptr when the font has none.
    const Glyph* find(char32_t c) const;

private:
    std::unordered_map<char32_t, Glyph> glyphs_;
};
