// The text layer's glyphs from Debian's unifont package, read at run time.
#pragma once

#include "base/status.h"
#include "render/glyph_font.h"

#include <string>

// Loads the first of the Japanese and the plain Unifont files that is there; fails with
// the reason when neither can be read.
Status load_unifont(GlyphFont& font);
// Loads one .hex file in place of the font's glyphs.
Status load_glyph_file(const std::string& path, GlyphFont& font);
