// zrvpack --manifest: a manifest and its PNGs as pictures to pack.
#include "manifest_input.h"

#include "manifest/manifest.h"
#include "png/png_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr off_t kMaxManifestBytes = 64 << 20;  // far beyond any file's manifest; bounds the memory

// The whole text of a regular file of bounded size.
Status read_text(const std::string& path, std::string& text) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return failed(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return failed("not a regular file");
    if (st.st_size > kMaxManifestBytes) return failed("too large for a manifest");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (!in) return failed(std::strerror(errno));
    text = buffer.str();
    return succeeded();
}

// The folder part of a path, with its slash; empty for a bare name.
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

Status manifest_pictures(const std::string& path, std::vector<PackPicture>& pictures, std::vector<std::string>& notes) {
    std::string text;
    Manifest manifest;
    Status read = read_text(path, text);
    if (read.ok()) read = parse_manifest(text, manifest);
    if (!read.ok()) return failed(path + ": " + read.error);
    if (manifest.pictures.empty()) return failed(path + ": lists no pictures");
    for (size_t i = 0; i < manifest.pictures.size(); ++i) {
        const ManifestPicture& m = manifest.pictures[i];
        const std::string picture = path + ": picture " + std::to_string(i);
        if (m.png.empty()) return failed(picture + " has no PNG (its area does not lie on the screen)");
        PackPicture p;
        p.name = (m.png[0] == '/' ? "" : folder_of(path)) + m.png;
        p.kind = m.kind;
        if (Status png = read_png_16(p.name, p.image); !png.ok()) return failed(p.name + ": " + png.error);
        // Numbered by colour, the pixels would lose the colour numbers the manifest's palettes rely on.
        if (!p.image.own_indices)
            return failed(p.name + ": not an indexed PNG of 16 colours; keep it indexed when editing, so that every "
                                   "pixel keeps its colour number");
        if (m.x % 8 != 0) return failed(picture + ": x " + std::to_string(m.x) + " is not a multiple of 8 pixels");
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
    return succeeded();
}
