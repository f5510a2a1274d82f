// Reading Unifont's .hex glyph lines.
#include "render/glyph_font.h"

#include <string_view>

namespace {

// The value of a hex digit, or -1.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads one line into a glyph; false for a line that is not a glyph.
bool parse_line(std::string_view line, char32_t& code, Glyph& glyph) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 8) return false;
    code = 0;
    for (size_t i = 0; i < colon; ++i) {
        const int d = hex_digit(line[i]);
        if (d < 0) return false;
        code = code << 4 | static_cast<char32_t>(d);
    }
    size_t digits = line.size() - colon - 1;
    while (digits > 0 && (line[colon + digits] == '\r' || line[colon + digits] == ' ')) --digits;
    if (digits != 32 && digits != 64) return false;
    glyph.width = digits == 32 ? 8 : 16;
    const int per_row = digits == 32 ? 2 : 4;
    for (int row = 0; row < 16; ++row) {
        uint32_t bits = 0;
        for (int i = 0; i < per_row; ++i) {
            const int d = hex_digit(line[colon + 1 + static_cast<size_t>(row * per_row + i)]);
            if (d < 0) return false;
            bits = bits << 4 | static_cast<uint32_t>(d);
        }
        glyph.rows[row] = static_cast<uint16_t>(glyph.width == 8 ? bits << 8 : bits);
    }
    return true;
}

}  // namespace

size_t add_hex_glyphs(GlyphFont& font, std::string_view hex) {
    size_t count = 0;
    char32_t code;
    Glyph glyph;
    while (!hex.empty()) {
        const size_t end = hex.find('\n');
        const std::string_view line = hex.substr(0, end);
        hex.remove_prefix(end == std::string_view::npos ? hex.size() : end + 1);
        if (parse_line(line, code, glyph)) font.glyphs[code] = glyph, ++count;
    }
    return count;
}

const Glyph* find_glyph(const GlyphFont& font, char32_t c) {
    const auto found = font.glyphs.find(c);
    return found == font.glyphs.end() ? nullptr : &found->second;
}
