// zrvpack: packs 16-colour PNG pictures into a .ZRV or .P picture file.
#include "manifest_input.h"

#include "command_line/command_line.h"
#include "host/file_replace.h"
#include "host/shown_name.h"
#include "png/png_io.h"
#include "zrv_encoder/picture_pack.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: zrvpack [options] IN.png... -o OUT.ZRV|OUT.P\n"
    "       zrvpack --manifest DIR/NAME.json -o OUT.ZRV|OUT.P\n"
    "Each PNG (indexed, greyscale, RGB or RGBA, any bit depth, with at most 16 distinct\n"
    "opaque colours) becomes one picture of OUT, in the order given. Pixel index bits 0..3\n"
    "go to planes 0..3 (blue, red, green, intensity); an indexed PNG whose pixels use only\n"
    "entries 0..15 keeps its indices, any other is numbered by colour in order of first\n"
    "appearance. Options apply to the inputs after them:\n"
    "  --kind zrv        compressed, with the PNG's colours as its palette (default)\n"
    "  --kind zrv-nopal  compressed, shown in the loader's chosen built-in palette\n"
    "  --kind beta       uncompressed, with a header\n"
    "  --kind raw        headerless 112 x 128 tile; the loader places a file's tiles\n"
    "                    side by side from x = 0 on line 0 (x = 0, 112, ..., 448), or\n"
    "                    112 pixels right of the header picture before them, on its line;\n"
    "                    a file that begins with a header picture cannot hold tiles\n"
    "  --at X,Y          place at X pixels (a multiple of 8), line Y\n"
    "  --at png          place at the PNG's own offset (oFFs), else 0,0 (default)\n"
    "  --manifest FILE   pack the pictures a zrvunpack manifest lists, from their PNGs,\n"
    "                    with its kinds, placements and palettes\n"
    "  -o OUT            the output file, ending in .ZRV or .P\n"
    "  -v                print each picture's kind, size and encode time\n"
    "  -h, --help        this text\n"
    "  --version         the version\n"
    "--kind=K, --at=X,Y and --manifest=FILE are the same as the two-word forms.\n"
    "Every output is read back with the loader's own code before it is written.\n";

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

// True when the name ends in .ZRV or .P, in any letter case.
bool picture_file_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = base.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == "ZRV" || ext == "P";
}

// Says why the work failed; exit code 1.
int fail(const std::string& message) {
    std::fprintf(stderr, "zrvpack: %s\n", shown_name(message).c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<PackPicture> pictures;
    std::string output, manifest;
    PackKind kind = PackKind::zrv;
    bool at_given = false, verbose = false;
    int64_t at_x = 0, at_y = 0;

    OptionWalk walk(argc, argv, kTool, "o:v",
                    {{"kind", required_argument, nullptr, 'k'},
                     {"at", required_argument, nullptr, 'a'},
                     {"manifest", required_argument, nullptr, 'm'}});
    while (const int option = walk.next()) {
        const std::string& v = walk.value();
        if (option == 'k') {
            if (!parse_kind(v, kind)) walk.usage_error("--kind takes zrv, zrv-nopal, beta or raw, not " + v);
        } else if (option == 'a') {
            at_given = v != "png";
            if (at_given && !parse_at(v, at_x, at_y)) walk.usage_error("--at takes X,Y (pixels, lines) or png, not " + v);
            if (at_given && at_x % 8 != 0) walk.usage_error("--at X must be a multiple of 8 pixels, not " + v);
        } else if (option == 'm') {
            if (v.empty()) walk.usage_error("--manifest takes a manifest file");
            manifest = v;
        } else if (option == 'o') {
            output = v;
        } else if (option == 'v') {
            verbose = true;
        } else {
            PackPicture p;
            p.name = v;
            p.kind = kind;
            if (Status read = read_png_16(v, p.image); !read.ok()) return fail(v + ": " + read.error);
            const int64_t x = at_given ? at_x : p.image.offset_x, y = at_given ? at_y : p.image.offset_y;
            if (p.kind != PackKind::raw && x % 8 != 0)
                return fail(v + ": placement " + std::to_string(x) + "," + std::to_string(y) +
                            ": x must be a multiple of 8 pixels");
            p.x0 = x / 8, p.y0 = y;
            pictures.push_back(std::move(p));
        }
    }
    if (!manifest.empty() && !pictures.empty()) walk.usage_error("--manifest takes no PNG inputs of its own");
    if (pictures.empty() && manifest.empty()) walk.usage_error("no input pictures and no --manifest");
    if (output.empty()) walk.usage_error("no output file: -o OUT.ZRV or -o OUT.P");
    if (!picture_file_name(output)) walk.usage_error("the output " + output + " must end in .ZRV or .P");
    if (!manifest.empty()) {
        std::vector<std::string> notes;
        if (Status read = manifest_pictures(manifest, pictures, notes); !read.ok()) return fail(read.error);
        for (const std::string& note : notes) std::fprintf(stderr, "zrvpack: %s\n", shown_name(note).c_str());
    }

    if (Status planned = plan_pictures(pictures); !planned.ok()) return fail(planned.error);
    bool tile_before = false;
    std::vector<uint8_t> file;
    for (const PackPicture& p : pictures) {
        if (tile_before && p.kind == PackKind::zrv)
            std::fprintf(stderr, "zrvpack: %s: after a raw tile the loader shows it in its tile palette, not its own\n",
                         shown_name(p.name).c_str());
        tile_before = tile_before || p.kind == PackKind::raw;
        const auto start = std::chrono::steady_clock::now();
        const std::vector<uint8_t> bytes = pack_picture(p);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (verbose)
            std::printf("%s: %s %d x %d at %d,%d: %zu bytes, %.1f ms\n", shown_name(p.name).c_str(), kind_name(p.kind),
                        p.image.width, p.image.height, static_cast<int>(p.x0 * 8), static_cast<int>(p.y0), bytes.size(),
                        ms);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    if (Status checked = check_packed(file, pictures); !checked.ok()) return fail(checked.error + "; nothing written");
    if (Status written = replace_file(output, file.data(), file.size()); !written.ok())
        return fail("cannot write " + output + ": " + written.error);
    return 0;
}
