// Reading Unifont .hex files: one glyph a line, "CODEPOINT:HEXBITS", 32 hex digits for
// an 8-pixel-wide glyph, 64 for a 16-pixel-wide one, 16 lines each.
#include "common/glyph_font.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

// Unifont with Japanese glyphs for the kanji, then the plain Unifont.
constexpr const char* kFontFiles[] = {"/usr/share/unifont/unifont_jp.hex", "/usr/share/unifont/unifont.hex"};

// The value of a hex digit, or -1.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads one line into a glyph; false for a line that is not a glyph.
bool parse_line(const std::string& line, char32_t& code, Glyph& glyph) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 8) return false;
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
            const int d = hex_digit(line[colon + 1 + row * per_row + i]);
            if (d < 0) return false;
            bits = bits << 4 | static_cast<uint32_t>(d);
        }
        glyph.rows[row] = static_cast<uint16_t>(glyph.width == 8 ? bits << 8 : bits);
    }
    return true;
}

}  // namespace

bool GlyphFont::load(std::string& error) {
    for (const char* path : kFontFiles)
        if (load_file(path, error)) return true;
    error = std::string("no Unifont glyphs (") + kFontFiles[0] + " or " + kFontFiles[1] +
            "; Debian's unifont package has them)";
    return false;
}

bool GlyphFont::load_file(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::unordered_map<char32_t, Glyph> glyphs;
    glyphs.reserve(65536);
    std::string line;
    char32_t code;
    Glyph glyph;
    while (std::getline(in, line))
        if (parse_line(line, code, glyph)) glyphs[code] = glyph;
    if (glyphs.empty()) {
        error = path + ": no glyphs in it";
        return false;
    }
    glyphs_ = std::move(glyphs);
    return true;
}

const Glyph* GlyphFont::find(char32_t c) const {
    const auto found = glyphs_.find(c);
    return found == glyphs_.end() ? nullptr : &found->second;
}
