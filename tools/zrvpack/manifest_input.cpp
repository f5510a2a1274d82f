// zrvpack --manifest: a manifest and its PNGs as pictures to pack.
#include "zrvpack/manifest_input.h"

#include "zrvpack/manifest.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr off_t kMaxManifestBytes = 64 << 20;  // far beyond any file's manifest; bounds the memory

// The whole text of a regular file of bounded size.
bool read_text(const std::string& path, std::string& text, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxManifestBytes) {
        error = S_ISREG(st.st_mode) ? "too large for a manifest" : "not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    text = buffer.str();
    return true;
}

// The folder part of a path, with its slash; empty for a bare name.
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

bool manifest_pictures(const std::string& path, std::vector<PackPicture>& pictures, std::vector<std::string>& notes,
                       std::string& error) {
    std::string text;
    Manifest manifest;
    if (!read_text(path, text, error) || !parse_manifest(text, manifest, error)) {
        error = path + ": " + error;
        return false;
    }
    if (manifest.pictures.empty()) {
        error = path + ": lists no pictures";
        return false;
    }
    for (size_t i = 0; i < manifest.pictures.size(); ++i) {
        const ManifestPicture& m = manifest.pictures[i];
        if (m.png.empty()) {
            error = path + ": picture " + std::to_string(i) + " has no PNG (its area does not lie on the screen)";
            return false;
        }
        PackPicture p;
        p.name = (m.png[0] == '/' ? "" : folder_of(path)) + m.png;
        p.kind = m.kind;
        if (!read_png_16(p.name, p.image, error)) {
            error = p.name + ": " + error;
            return false;
        }
        // Numbered by colour, the pixels would lose the colour numbers the manifest's palettes rely on.
        if (!p.image.own_indices) {
            error = p.name + ": not an indexed PNG of 16 colours; keep it indexed when editing, so that every pixel "
                             "keeps its colour number";
            return false;
        }
        if (m.x % 8 != 0) {
            error = path + ": picture " + std::to_string(i) + ": x " + std::to_string(m.x) +
                    " is not a multiple of 8 pixels";
            return false;
        }
        p.x0 = m.x / 8, p.y0 = m.y;
        p.tile_placement_given = true;
        p.placement_as_loaded = true;
        if (m.kind == PackKind::zrv) p.palette = m.palette;
        if (m.screen_dependent)
            notes.push_back(p.name + ": packed as its PNG shows it; the original depended on the screen before it");
        if (m.writes_outside)
            notes.push_back(p.name + ": packed as its PNG shows it; the original also wrote outside its own area");
        pictures.push_back(std::move(p));
    }
    return true;
}
