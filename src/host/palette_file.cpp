// The .RGB palette file, replaced as a whole and written again only when it would change;
// a user's file of its name set aside and back.
#include "host/palette_file.h"

#include "host/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Renames `from` to `to` unless something is at `to`: 0, or the error number.
int rename_without_replacing(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without RENAME_NOREPLACE: look first.
    struct stat st;
    if (lstat(to, &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return std::rename(from, to) == 0 ? 0 : errno;
}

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

Status set_aside_file(const char* path, std::string& kept) {
    kept.clear();
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT ? succeeded() : failed(std::strerror(errno));
    const std::string name = path;
    const size_t slash = name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::string aside = name.substr(0, base) + "." + name.substr(base) + ".zrvl-" + std::to_string(getpid());
    if (const int error = rename_without_replacing(path, aside.c_str()); error != 0)
        return failed("cannot set " + name + " aside as " + aside + ": " + std::strerror(error));
    kept = aside;
    return succeeded();
}

void give_name_back(const char* path, const char* kept) {
    if (!kept || !*kept) {
        unlink(path);
        return;
    }
    // Over the run's own file, so that the name is never empty; a directory cannot replace
    // a file, so the file goes first then.
    if (rename(kept, path) == 0) return;
    unlink(path);
    rename(kept, path);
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
