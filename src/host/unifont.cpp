// Unifont's .hex files as Debian installs them.
#include "host/unifont.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Unifont with Japanese glyphs for the kanji, then the plain Unifont.
constexpr const char* kFontFiles[] = {"/usr/share/unifont/unifont_jp.hex", "/usr/share/unifont/unifont.hex"};

}  // namespace

Status load_unifont(GlyphFont& font) {
    for (const char* path : kFontFiles)
        if (load_glyph_file(path, font).ok()) return succeeded();
    return failed(std::string("no Unifont glyphs (") + kFontFiles[0] + " or " + kFontFiles[1] +
                  "; Debian's unifont package has them)");
}

Status load_glyph_file(const std::string& path, GlyphFont& font) {
    std::ifstream in(path);
    if (!in) return failed(path + ": " + std::strerror(errno));
    const std::string hex{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    GlyphFont read;
    read.glyphs.reserve(65536);
    if (add_hex_glyphs(read, hex) == 0) return failed(path + ": no glyphs in it");
    font = std::move(read);
    return succeeded();
}
