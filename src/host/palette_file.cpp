// The .RGB palette file, replaced as a whole, and written again only when it would change.
#include "host/palette_file.h"

#include "host/file_replace.h"

#include <cstring>

namespace {

// Whether two states of a file are the same file, unchanged in between.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

// The loader writes it once a picture; it is read back at once, not kept, so it is not synced.
Status palette_file_write(const Palette& palette, const char* rgb_path) {
    return replace_file(rgb_path, palette.rgb, sizeof palette.rgb, FileSync::kNone);
}

Status palette_file_update(const Palette& palette, const char* rgb_path, WrittenPaletteFile& last) {
    struct stat now;
    if (last.path == rgb_path && std::memcmp(last.palette.rgb, palette.rgb, sizeof palette.rgb) == 0 &&
        lstat(rgb_path, &now) == 0 && same_file(now, last.file))
        return succeeded();
    last = {};
    Status written = palette_file_write(palette, rgb_path);
    // A file that cannot be looked at once written is written again next time.
    if (written.ok() && lstat(rgb_path, &last.file) == 0) {
        last.path = rgb_path;
        last.palette = palette;
    }
    return written;
}
