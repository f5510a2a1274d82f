// zrvpack: packs 16-colour PNG (or MAG) pictures into a .ZRV or .P picture file.
#include "colour_input.h"
#include "mag_input.h"
#include "manifest_input.h"
#include "output_file.h"

#include "command_line/command_line.h"
#include "host/shown_name.h"
#include "input_file/input_file.h"
#include "load/picture_file_kind.h"
#include "manifest/palette_files.h"
#include "pc98/dos_names.h"
#include "pc98/screen.h"
#include "png/colour_match.h"
#include "png/png_io.h"
#include "zrv_encoder/picture_check.h"

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: zrvpack [options] IN.png|IN.MAG... -o OUT.ZRV|OUT.P\n"
    "       zrvpack --manifest DIR/NAME.json [options] -o OUT.ZRV|OUT.P\n"
    "Each PNG (indexed, greyscale, RGB or RGBA, any bit depth, opaque) becomes one picture\n"
    "of OUT, in the order given. Pixel colour number bits 0..3 go to planes 0..3 (blue,\n"
    "red, green, intensity). With --palette, or from a manifest, each pixel takes the\n"
    "number of its colour in the picture's palette; otherwise an indexed PNG whose pixels\n"
    "use only entries 0..15 keeps its indices, and any other PNG of at most 16 colours is\n"
    "numbered by colour in order of first appearance. A 16-colour MAG file is taken as an\n"
    "indexed PNG at its own place. Options apply to the inputs after them:\n"
    "  --kind zrv        compressed, with its palette (default)\n"
    "  --kind zrv-nopal  compressed, shown in the loader's chosen built-in palette\n"
    "  --kind beta       uncompressed, with a header\n"
    "  --kind raw        headerless 112 x 128 tile; the loader places a file's tiles\n"
    "                    side by side from x = 0 on line 0 (x = 0, 112, ..., 448), or\n"
    "                    112 pixels right of the header picture before them, on its line;\n"
    "                    a file that begins with a header picture cannot hold tiles\n"
    "  --at X,Y          place at X pixels (a multiple of 8), line Y\n"
    "  --at png          place at the PNG's own offset (oFFs), else 0,0 (default)\n"
    "  --palette FILE    number the pixels by the colours of a GIMP palette (.gpl) or a\n"
    "                    swatch PNG (one row, pixel n colour n); a zrv picture stores it\n"
    "  --palette preset:N  the same with built-in palette N (0..6)\n"
    "  --manifest FILE   pack the pictures a zrvunpack manifest lists, from their PNGs,\n"
    "                    with its kinds, placements and palettes\n"
    "  --remap=nearest   a colour the palette lacks takes the nearest colour's number\n"
    "  --palette-from-png  colours of a manifest's PNG that its picture's own palette\n"
    "                    lacks are taken into that palette, at numbers no pixel shows\n"
    "  --allow-outside   a manifest's PNGs may lie outside its directory\n"
    "  -o OUT            the output file, ending in .ZRV or .P; - for standard output;\n"
    "                    with --manifest, a directory: the file takes the manifest's source name\n"
    "  -v                print each picture's kind, size and encode time\n"
    "  -h, --help        this text\n"
    "  --version         the version\n"
    "--kind=K, --at=X,Y, --palette=FILE and --manifest=FILE are the same as the two-word\n"
    "forms. Every output is read back with the loader's own code before it is written.\n";

constexpr ToolUsage kTool = {"zrvpack", kUsage};

// One integer of "X,Y", in 64 bits; false when it is not one.
bool parse_coordinate(const char*& text, const char* end, int64_t& value) {
    const auto [stop, result] = std::from_chars(text, end, value);
    if (result != std::errc() || stop == text) return false;
    text = stop;
    return true;
}

// "X,Y" as two non-negative integers.
bool parse_at(const std::string& text, int64_t& x, int64_t& y) {
    const char* at = text.data();
    const char* end = text.data() + text.size();
    if (!parse_coordinate(at, end, x) || at == end || *at++ != ',' || !parse_coordinate(at, end, y)) return false;
    return at == end && x >= 0 && y >= 0;
}

// True when the name ends in .ZRV or .P, in any letter case, after a name of its own.
bool picture_file_name(const std::string& path) {
    const std::string file = path.substr(dos_directory_part(path).size());
    return picture_file_kind(file) != PictureFileKind::kNone && file.size() > dos_extension_part(file).size();
}

// The input among the files the run reads that `output` names too (the same file, by its
// device and inode), or nullptr: writing it would replace what is being read.
const std::string* input_at(const std::string& output, const std::vector<std::string>& inputs) {
    struct stat out {}, in {};
    if (output == "-" || stat(output.c_str(), &out) != 0) return nullptr;
    for (const std::string& input : inputs)
        if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) return &input;
    return nullptr;
}

// Says why the work failed; exit code 1.
int fail(const std::string& message) {
    std::fprintf(stderr, "zrvpack: %s\n", shown_name(message).c_str());
    return 1;
}

// Says what was done beside the packing.
void note(const std::string& message) { std::fprintf(stderr, "zrvpack: %s\n", shown_name(message).c_str()); }

// How plain PNG inputs are numbered, as the options before them say.
struct PlainInput {
    PackKind kind = PackKind::zrv;
    bool at_given = false;
    int64_t at_x = 0, at_y = 0;
    std::shared_ptr<const PaletteChoice> palette;  // shared by the inputs it applies to
    bool nearest = false;
};

// One picture to pack: a PNG argument with the options in force before it, or the next
// picture of the manifest.
struct Source {
    std::string path;  // empty for a manifest's picture
    PlainInput options;
};

// How the packed pictures are written and reported.
struct Packing {
    OutputFile out;
    PackPlan plan = plan_start();
    PackCheck check{[this] { return out.written(); }};
    bool verbose = false, to_stdout = false, tile_before = false;
};

// Places, packs, checks and writes one picture, which is then no longer needed.
Status pack_one_picture(Packing& packing, PackPicture& p) {
    if (Status planned = plan_next(packing.plan, p); !planned.ok()) return planned;
    if (packing.tile_before && p.kind == PackKind::zrv)
        note(p.name + ": after a raw tile the loader shows it in its tile palette, not its own");
    packing.tile_before = packing.tile_before || p.kind == PackKind::raw;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<uint8_t> bytes = pack_picture(p);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // With the file on standard output, the lines about it go to standard error.
    if (packing.verbose)
        std::fprintf(packing.to_stdout ? stderr : stdout, "%s: %s %d x %d at %d,%d: %zu bytes, %.1f ms\n",
                     shown_name(p.name).c_str(), kind_name(p.kind), p.image.width, p.image.height, static_cast<int>(p.x0 * 8),
                     static_cast<int>(p.y0), bytes.size(), ms);
    if (Status written = packing.out.write(bytes); !written.ok()) return written;
    if (Status taken = packing.check.take(bytes.data(), bytes.size()); !taken.ok()) return taken;
    if (Status checked = packing.check.check(p); !checked.ok()) return failed(checked.error + "; nothing written");
    return succeeded();
}

// Writes one kept picture back as its own bytes, placed and checked as the loader reads it.
Status pack_kept_picture(Packing& packing, const KeptPicture& k) {
    plan_kept(packing.plan, k);
    packing.tile_before = packing.tile_before || k.kind == PackKind::raw;
    if (packing.verbose)
        std::fprintf(packing.to_stdout ? stderr : stdout, "%s: %s %d x %d at %d,%d: %zu bytes, kept as they were\n",
                     shown_name(k.name).c_str(), kind_name(k.kind), static_cast<int>(k.columns * 8),
                     static_cast<int>(k.lines), static_cast<int>(k.x0 * 8), static_cast<int>(k.y0), k.bytes.size());
    if (Status written = packing.out.write(k.bytes); !written.ok()) return written;
    if (Status taken = packing.check.take(k.bytes.data(), k.bytes.size()); !taken.ok()) return taken;
    if (Status passed = packing.check.pass(k); !passed.ok()) return failed(passed.error + "; nothing written");
    return succeeded();
}

// The output in a directory: the manifest's source name (its own bytes where they were
// not UTF-8), which must be a file name of a picture file.
Status output_in_directory(const std::string& dir, const Manifest& manifest, std::string& output) {
    const std::string& source = manifest.source_bytes.empty() ? manifest.source : manifest.source_bytes;
    if (source.empty() || source.find('/') != std::string::npos || !picture_file_name(source))
        return failed("-o " + dir + ": the manifest's source \"" + manifest.source +
                      "\" is no .ZRV or .P file name to write there; give -o OUT.ZRV or -o OUT.P");
    output = dir + (dir.back() == '/' ? "" : "/") + source;
    return succeeded();
}

// True when the output names a directory: one that exists, or any name ending in '/'.
bool is_directory_output(const std::string& output) {
    struct stat st {};
    return !output.empty() && output != "-" &&
           (output.back() == '/' || (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)));
}

// Reads one PNG argument into a picture to pack; fails with the reason, naming it.
Status plain_picture(const std::string& path, const PlainInput& in, PackPicture& p) {
    p = PackPicture{};
    p.name = path;
    p.kind = in.kind;
    PngColours png;
    Status read;
    if (is_mag_input(path)) {
        read = read_mag_colours(path, png, kScreenWidth, kScreenHeight);
    } else {
        InputFd fd;
        read = open_input_file(path, {}, fd);
        if (read.ok()) read = read_png_colours(std::move(fd), png, kScreenWidth, kScreenHeight);
        if (read.ok()) read = opaque_input(png, path);
    }
    if (!read.ok()) return failed(path + ": " + read.error);
    if (in.palette) {
        const MatchContext context{.png = path, .palette = "--palette " + in.palette->name,
                                   .swatch = in.palette->swatch, .more_hint = ""};
        size_t off_palette = 0;
        if (Status matched = match_onto(png, in.palette->target, {.original = nullptr, .nearest = in.nearest}, context,
                                        p.image, off_palette);
            !matched.ok())
            return failed(path + ": " + matched.error);
        if (off_palette > 0) note(path + ": " + moved_note(off_palette));
        p.palette = in.palette->registers;
    } else {
        size_t colour_count = 0;
        if (Status numbered = number_by_appearance(png, p.image, colour_count); !numbered.ok())
            return failed(path + ": " + numbered.error);
        if (colour_count > kPaletteEntries) return failed(path + ": " + too_many_colours_hint(path, colour_count));
    }
    const int64_t x = in.at_given ? in.at_x : p.image.offset_x, y = in.at_given ? in.at_y : p.image.offset_y;
    if (p.kind != PackKind::raw && x % 8 != 0)
        return failed(path + ": placement " + std::to_string(x) + "," + std::to_string(y) +
                      ": x must be a multiple of 8 pixels");
    p.x0 = x / 8, p.y0 = y;
    return succeeded();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Source> sources;
    std::string output, manifest_path;
    std::vector<std::string> read_files;  // every file the run reads, which the output must not be
    PlainInput plain;
    ManifestOptions manifest_options;
    bool verbose = false;

    OptionWalk walk(argc, argv, kTool, "o:v",
                    {{"kind", required_argument, nullptr, 'k'},
                     {"at", required_argument, nullptr, 'a'},
                     {"palette", required_argument, nullptr, 'p'},
                     {"manifest", required_argument, nullptr, 'm'},
                     {"remap", required_argument, nullptr, 'r'},
                     {"palette-from-png", no_argument, nullptr, 'f'},
                     {"allow-outside", no_argument, nullptr, 'A'}});
    while (const int option = walk.next()) {
        const std::string& v = walk.value();
        if (option == 'k') {
            if (!parse_kind(v, plain.kind)) walk.usage_error("--kind takes zrv, zrv-nopal, beta or raw, not " + v);
        } else if (option == 'a') {
            plain.at_given = v != "png";
            if (plain.at_given && !parse_at(v, plain.at_x, plain.at_y))
                walk.usage_error("--at takes X,Y (pixels, lines) or png, not " + v);
            if (plain.at_given && plain.at_x % 8 != 0) walk.usage_error("--at X must be a multiple of 8 pixels, not " + v);
        } else if (option == 'p') {
            auto choice = std::make_shared<PaletteChoice>();
            if (Status read = read_palette_choice(v, *choice); !read.ok()) return fail("--palette " + v + ": " + read.error);
            plain.palette = std::move(choice);
            read_files.push_back(v);
        } else if (option == 'm') {
            if (v.empty()) walk.usage_error("--manifest takes a manifest file");
            manifest_path = v;
            read_files.push_back(v);
        } else if (option == 'r') {
            if (v != "nearest") walk.usage_error("--remap takes nearest, not " + v);
            plain.nearest = manifest_options.nearest = true;
        } else if (option == 'f') {
            manifest_options.palette_from_png = true;
        } else if (option == 'A') {
            manifest_options.allow_outside = true;
        } else if (option == 'o') {
            output = v;
        } else if (option == 'v') {
            verbose = true;
        } else {
            sources.push_back({v, plain});
            read_files.push_back(v);
        }
    }
    const bool by_manifest = !manifest_path.empty();
    if (by_manifest && !sources.empty()) walk.usage_error("--manifest takes no PNG inputs of its own");
    if (by_manifest && plain.palette) walk.usage_error("--manifest takes its palettes from the manifest, not --palette");
    if (!by_manifest && manifest_options.palette_from_png) walk.usage_error("--palette-from-png goes with --manifest");
    if (!by_manifest && manifest_options.allow_outside) walk.usage_error("--allow-outside goes with --manifest");
    if (!by_manifest && plain.nearest && !plain.palette)
        walk.usage_error("--remap=nearest needs a palette to be near to: --manifest or --palette");
    if (sources.empty() && !by_manifest) walk.usage_error("no input pictures and no --manifest");
    if (output.empty()) walk.usage_error("no output file: -o OUT.ZRV or -o OUT.P");
    const bool into_directory = by_manifest && is_directory_output(output);
    if (output != "-" && !into_directory && !picture_file_name(output))
        walk.usage_error("the output " + output + " must end in .ZRV or .P" +
                         (by_manifest ? ", or be a directory" : ""));

    ManifestInput manifest;
    if (by_manifest) {
        if (Status opened = manifest_open(manifest_path, manifest); !opened.ok()) return fail(opened.error);
        sources.resize(manifest.manifest.pictures.size());
        if (into_directory)
            if (Status named = output_in_directory(output, manifest.manifest, output); !named.ok()) return fail(named.error);
        for (const ManifestPicture& m : manifest.manifest.pictures) {
            if (!m.png.empty()) read_files.push_back(manifest_file_path(manifest, m.png));
            if (!m.bytes.empty()) read_files.push_back(manifest_file_path(manifest, m.bytes));
        }
    }
    if (const std::string* input = input_at(output, read_files))
        walk.usage_error("the output " + output + " is the input " + *input + ", which it would replace");
    Packing packing;
    packing.verbose = verbose;
    packing.to_stdout = output == "-";
    if (Status opened = packing.out.open(output); !opened.ok()) return fail(opened.error);
    // One picture at a time: read, packed, checked and written, then let go.
    for (size_t i = 0; i < sources.size(); ++i) {
        PackPicture p;
        std::optional<KeptPicture> kept;
        std::vector<std::string> notes;
        const Status read = by_manifest ? manifest_picture(manifest, i, manifest_options, p, kept, notes)
                                        : plain_picture(sources[i].path, sources[i].options, p);
        if (!read.ok()) return fail(read.error);
        for (const std::string& line : notes) note(line);
        const Status packed = kept ? pack_kept_picture(packing, *kept) : pack_one_picture(packing, p);
        if (!packed.ok()) return fail(packed.error);
    }
    if (Status checked = packing.check.finish(); !checked.ok()) return fail(checked.error + "; nothing written");
    if (Status written = packing.out.commit(); !written.ok()) return fail(written.error);
    return 0;
}
