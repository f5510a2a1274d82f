// The .RGB palette file, replaced as a whole.
#include "host/palette_file.h"

#include "host/file_replace.h"

// The loader writes it once a picture; it is read back at once, not kept, so it is not synced.
Status palette_file_write(const Palette& palette, const char* rgb_path) {
    return replace_file(rgb_path, palette.rgb, sizeof palette.rgb, FileSync::kNone);
}
