// zrvpack --manifest: a manifest and its PNGs as pictures to pack.
#include "manifest_input.h"

#include "colour_input.h"

#include "base/picture_format.h"
#include "manifest/palette_files.h"
#include "palette/presets.h"
#include "pc98/screen.h"
#include "png/png_io.h"
#include "render/screen_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>

namespace {

constexpr size_t kMaxManifestBytes = 64 << 20;  // far beyond any file's manifest; bounds the memory
constexpr size_t kMaxKeptBytes = 64 << 20;      // far beyond any picture's bytes; bounds the memory

// The folder part of a path, with its slash; empty for a bare name.
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The palette the loader shows picture i in, and what it is, for messages.
struct ShownPalette {
    Palette registers;
    std::string what;
    bool own = false;  // the picture's own, which a PNG's palette may replace
};

ShownPalette shown_palette(const ManifestInput& input, size_t i) {
    const ManifestPicture& m = input.manifest.pictures[i];
    const std::string picture = "the palette of picture " + std::to_string(i);
    if (i >= input.first_tile) return {preset_palettes[kTilePreset], picture + " (the tile palette, preset 6)"};
    if (m.kind == PackKind::zrv && m.palette) return {*m.palette, picture + " (its own)", true};
    return {preset_palettes[input.manifest.preset], picture + " (preset " + std::to_string(input.manifest.preset) + ")"};
}

// Opens the PNG the picture names: inside the manifest's folder unless allowed outside;
// fails with the reason. A PNG that an earlier picture read is refused: each picture
// reads a file of its own, so that the work follows the manifest's size.
Status open_png(ManifestInput& input, size_t i, const std::string& name, bool allow_outside, InputFd& fd) {
    const InputPlace place{.dir_fd = input.folder.get(), .beneath = !allow_outside, .same_unreadable = true};
    if (Status opened = open_input_file(input.manifest.pictures[i].png, place, fd); !opened.ok())
        return failed(name + ": " + opened.error +
                      (opened.error == kOutsideDirectory ? " of the manifest (--allow-outside allows it)" : ""));
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return failed(name + ": " + std::strerror(errno));
    const auto [earlier, added] = input.pngs.try_emplace({st.st_dev, st.st_ino}, i);
    if (!added)
        return failed(name + ": picture " + std::to_string(i) + " names the PNG of picture " +
                      std::to_string(earlier->second) + " again; each picture needs a PNG of its own");
    return succeeded();
}

// Reads the kept bytes of picture i, from the file the manifest names beside it (as a
// PNG path is taken), as a picture of the manifest's kind, placement and size.
Status read_kept(const ManifestInput& input, size_t i, bool allow_outside, KeptPicture& kept) {
    const ManifestPicture& m = input.manifest.pictures[i];
    kept.name = manifest_file_path(input, m.bytes);
    kept.kind = m.kind;
    kept.x0 = m.x / 8, kept.y0 = m.y, kept.columns = m.width / 8, kept.lines = m.height;
    const InputPlace place{.dir_fd = input.folder.get(), .beneath = !allow_outside, .same_unreadable = true};
    InputFd fd;
    Status read = open_input_file(m.bytes, place, fd);
    if (!read.ok() && read.error == kOutsideDirectory) read.error += " of the manifest (--allow-outside allows it)";
    if (read.ok()) read = read_whole_file(fd.get(), kMaxKeptBytes, "too large for a picture's bytes", kept.bytes);
    if (read.ok() && m.x % 8 != 0)
        read = failed("x " + std::to_string(m.x) + " of picture " + std::to_string(i) + " is not a multiple of 8 pixels");
    if (!read.ok()) return failed(kept.name + ": " + read.error);
    return succeeded();
}

// Why `fresh` new colours cannot be taken into a palette of which `free` entries are no
// longer shown (fewer than the new colours).
std::string new_colours_refusal(size_t fresh, size_t free) {
    const std::string colours = std::to_string(fresh) + (fresh == 1 ? " new colour" : " new colours");
    if (free == 0)
        return colours + ", but every one of the palette's 16 entries is still shown, leaving no room for " +
               (fresh == 1 ? "it" : "them");
    return colours + ", but only " + std::to_string(free) + " of the palette's 16 entries " + (free == 1 ? "is" : "are") +
           " no longer shown to make room for them";
}

// Takes the PNG's new colours into the picture's palette: each colour the palette lacks,
// in order of first appearance, takes a number whose colour no pixel shows any more (its
// own PNG index when that is one, else the lowest), stored in 4 bits a channel
// ((v + 8) / 17, the nearest of 0..15); the target then shows it exactly, for matching.
// Fails when there are more new colours than such numbers.
Status take_new_colours(const PngColours& png, const ShownPalette& shown, const std::string& name,
                        ColourTarget& target, Palette& palette, std::string& taken) {
    target = target_of_colours(shown_colors(shown.registers));
    palette = shown.registers;
    std::map<Rgb, size_t> first_seen;  // each colour the PNG shows, and its first pixel
    const size_t count = static_cast<size_t>(png.width) * static_cast<size_t>(png.height);
    for (size_t i = 0; i < count; ++i) first_seen.try_emplace({png.colour(i)[0], png.colour(i)[1], png.colour(i)[2]}, i);
    std::array<bool, kPaletteEntries> free{};
    for (int n = 0; n < kPaletteEntries; ++n) free[n] = !first_seen.count(target.rgb[n]);
    std::vector<std::pair<size_t, Rgb>> fresh;  // the new colours by their first pixel
    for (const auto& [colour, first] : first_seen)
        if (std::find(target.rgb.begin(), target.rgb.end(), colour) == target.rgb.end()) fresh.push_back({first, colour});
    std::sort(fresh.begin(), fresh.end());
    const auto free_count = std::count(free.begin(), free.end(), true);
    if (static_cast<size_t>(free_count) < fresh.size())
        return failed(name + ": " + new_colours_refusal(fresh.size(), static_cast<size_t>(free_count)));
    for (const auto& [first, colour] : fresh) {
        int number = png.indexed && png.pixels[first] < kPaletteEntries && free[png.pixels[first]] ? png.pixels[first] : -1;
        for (int n = 0; number < 0 && n < kPaletteEntries; ++n)
            if (free[n]) number = n;
        free[number] = false;
        target.rgb[number] = colour;
        for (int c = 0; c < 3; ++c) palette.rgb[3 * number + c] = register_value(colour[c]);
        taken += (taken.empty() ? "" : ", ") + colour_text(colour) + " as " + std::to_string(number);
    }
    return succeeded();
}

// A zrv picture that the manifest gives no palette takes its PNG's colours, as plain
// zrvpack numbers them.
Status number_by_png(const PngColours& png, const std::string& name, PackPicture& p) {
    size_t colour_count = 0;
    if (Status numbered = number_by_appearance(png, p.image, colour_count); !numbered.ok())
        return failed(name + ": " + numbered.error);
    if (colour_count > kPaletteEntries) return failed(name + ": " + too_many_colours_hint(name, colour_count));
    return succeeded();
}

// Numbers picture i's pixels by the colours of the palette it is shown in, or takes the
// PNG's palette where --palette-from-png lets it.
Status number_picture(const ManifestInput& input, size_t i, const ManifestOptions& options, const PngColours& png,
                      const std::vector<uint8_t>& original, PackPicture& p, std::vector<std::string>& notes) {
    const ManifestPicture& m = input.manifest.pictures[i];
    if (m.kind == PackKind::zrv && !m.palette && i < input.first_tile) return number_by_png(png, p.name, p);
    const ShownPalette shown = shown_palette(input, i);
    const bool takes_palette = options.palette_from_png && shown.own;
    MatchContext context{.png = p.name, .palette = shown.what, .swatch = swatch_name(p.name), .more_hint = ""};
    if (access(context.swatch.c_str(), F_OK) != 0) context.swatch.clear();
    if (shown.own && !options.palette_from_png)
        context.more_hint = "; --palette-from-png takes the new colours into the picture's own palette";
    if (!shown.own && options.palette_from_png)
        context.more_hint = "; it is shown in a built-in palette and has no palette of its own to take the PNG's";
    const MatchRules rules{.original = original.empty() ? nullptr : &original,
                           .nearest = options.nearest && !takes_palette};
    size_t off_palette = 0;
    const Status matched =
        match_onto(png, target_of_colours(shown_colors(shown.registers)), rules, context, p.image, off_palette);
    if (matched.ok()) {
        if (m.kind == PackKind::zrv) p.palette = m.palette;
        if (off_palette > 0) notes.push_back(p.name + ": " + moved_note(off_palette));
        return succeeded();
    }
    if (!takes_palette || off_palette == 0) return failed(p.name + ": " + matched.error);
    ColourTarget target;
    Palette palette{};
    std::string taken;
    if (Status took = take_new_colours(png, shown, p.name, target, palette, taken); !took.ok()) return took;
    if (Status rematched = match_onto(png, target, rules, context, p.image, off_palette); !rematched.ok())
        return failed(p.name + ": " + rematched.error);
    p.palette = palette;
    p.image.colors = shown_colors(palette);
    notes.push_back(p.name + ": new colours taken into the palette of picture " + std::to_string(i) + ": " + taken);
    return succeeded();
}

}  // namespace

Status manifest_open(const std::string& path, ManifestInput& input) {
    input.path = path;
    InputFd fd;
    std::vector<uint8_t> bytes;
    Status read = open_input_file(path, {}, fd);
    if (read.ok()) read = read_whole_file(fd.get(), kMaxManifestBytes, "too large for a manifest", bytes);
    if (read.ok()) read = parse_manifest(std::string(bytes.begin(), bytes.end()), input.manifest);
    if (!read.ok()) return failed(path + ": " + read.error);
    const Manifest& manifest = input.manifest;
    if (manifest.pictures.empty()) return failed(path + ": lists no pictures");
    const std::string folder = folder_of(path);
    input.folder = InputFd(open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (input.folder.get() < 0) return failed(folder + ": " + std::strerror(errno));
    input.first_tile = manifest.pictures.size();
    for (size_t i = 0; i < manifest.pictures.size() && input.first_tile == manifest.pictures.size(); ++i)
        if (manifest.pictures[i].kind == PackKind::raw) input.first_tile = i;
    return succeeded();
}

std::string manifest_file_path(const ManifestInput& input, const std::string& named) {
    return (named[0] == '/' ? "" : folder_of(input.path)) + named;
}

Status manifest_picture(ManifestInput& input, size_t i, const ManifestOptions& options, PackPicture& p,
                        std::optional<KeptPicture>& kept, std::vector<std::string>& notes) {
    const ManifestPicture& m = input.manifest.pictures[i];
    const std::string picture = input.path + ": picture " + std::to_string(i);
    kept.reset();
    KeptPicture own;
    if (!m.bytes.empty())
        if (Status read = read_kept(input, i, options.allow_outside, own); !read.ok()) return read;
    if (m.png.empty()) {
        if (m.bytes.empty()) return failed(picture + " has no PNG (its area does not lie on the screen) and no bytes kept");
        kept = std::move(own);
        return succeeded();
    }
    if (m.x % 8 != 0) return failed(picture + ": x " + std::to_string(m.x) + " is not a multiple of 8 pixels");
    // With its bytes kept, a picture partly off the screen has a PNG of its lines on it.
    const int64_t shown_lines = m.bytes.empty() ? m.height : visible_lines(m.x / 8, m.y, m.width / 8, m.height);
    const std::string name = manifest_file_path(input, m.png);
    InputFd fd;
    PngColours png;
    if (Status opened = open_png(input, i, name, options.allow_outside, fd); !opened.ok()) return opened;
    if (Status read = read_png_colours(std::move(fd), png, kScreenWidth, kScreenHeight); !read.ok())
        return failed(name + ": " + read.error);
    if (Status opaque = opaque_input(png, name); !opaque.ok()) return failed(name + ": " + opaque.error);
    if ((m.width || m.height) && (png.width != m.width || png.height != shown_lines))
        return failed(name + ": " + std::to_string(png.width) + " x " + std::to_string(png.height) + " pixels; picture " +
                      std::to_string(i) + " is " + std::to_string(m.width) + " x " + std::to_string(m.height) +
                      (shown_lines != m.height ? ", " + std::to_string(shown_lines) + " lines of it on the screen" : ""));
    std::vector<uint8_t> original;
    if (!m.tied_pixels.empty())
        if (Status tied = inflate_tied_pixels(m.tied_pixels, static_cast<size_t>(png.width) * static_cast<size_t>(png.height), original);
            !tied.ok())
            return failed(picture + ": " + tied.error);

    p = PackPicture{};
    p.name = name;
    p.kind = m.kind;
    p.x0 = m.x / 8, p.y0 = m.y;
    p.tile_placement_given = true;
    p.placement_as_loaded = true;
    if (Status numbered = number_picture(input, i, options, png, original, p, notes); !numbered.ok()) return numbered;
    if (!m.bytes.empty()) {
        // Unedited, the picture is written back as its own bytes; an edit of one partly
        // off the screen goes into them.
        IndexedImage as_kept;
        if (Status read = kept_picture_image(own, png.height, as_kept); !read.ok())
            return failed(own.name + ": " + read.error);
        if (as_kept.pixels == p.image.pixels) {
            kept = std::move(own);
            return succeeded();
        }
        if (shown_lines < m.height) {
            if (Status put = kept_put_lines(own, p.image); !put.ok()) return failed(name + ": " + put.error);
            notes.push_back(name + ": the edit is packed into " + own.name + ", whose lines off the screen stay as they were");
            kept = std::move(own);
            return succeeded();
        }
    }
    if (m.screen_dependent)
        notes.push_back(name + ": packed as its PNG shows it; the original depended on the screen before it");
    if (m.writes_outside)
        notes.push_back(name + ": packed as its PNG shows it; the original also wrote outside its own area");
    return succeeded();
}
