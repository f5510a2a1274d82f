// zrvunpack: every picture of .ZRV / .P picture files as an indexed PNG of its own area,
// with a JSON manifest from which zrvpack --manifest packs the file again.
#include "input_file/input_file.h"
#include "picture_unpack.h"

#include "command_line/command_line.h"
#include "host/file_replace.h"
#include "manifest/manifest.h"
#include "manifest/palette_files.h"
#include "palette/presets.h"
#include "png/png_io.h"
#include "render/pixel_shape.h"
#include "zrv_encoder/picture_pack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: zrvunpack [-o DIR] [-q] [-P N] FILE...\n"
    "Writes every picture of each picture file, in file order, as DIR/NAME-000.png,\n"
    "NAME-001.png, ... (NAME: the file's base name, case kept) and the manifest\n"
    "DIR/NAME.json, from which zrvpack --manifest DIR/NAME.json packs the file again.\n"
    "Each PNG is the picture's own area drawn alone on a cleared screen, in the palette\n"
    "the loader shows it in, with its placement (oFFs) and the monitor's pixel shape (pHYs).\n"
    "  -o DIR       where the files go (default: the current directory; made when missing)\n"
    "  -q           no progress line per file\n"
    "  -P N         built-in palette N (0..6) for pictures without one, as zrvl -PN (default 2)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n";

constexpr ToolUsage kTool = {"zrvunpack", kUsage};

struct Run {
    std::filesystem::path dir;
    int16_t preset = 2;
    bool progress = false;
    std::set<std::pair<dev_t, ino_t>> inputs;  // files of the run, never replaced by its outputs
    bool failed = false;
};

// Prints "zrvunpack: what: why" and marks the run as failed.
void complain(Run& run, const std::string& what, const std::string& why) {
    std::fprintf(stderr, "zrvunpack: %s: %s\n", what.c_str(), why.c_str());
    run.failed = true;
}

// The last part of a path.
std::string file_part(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file part without its extension (from the last dot, unless that starts the name).
std::string base_name(const std::string& file) {
    const size_t dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// The device and inode of an existing file.
bool file_id(const std::string& path, std::pair<dev_t, ino_t>& id) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// True when the path is one of the run's inputs, which no output replaces; says so.
bool is_input(Run& run, const std::string& path) {
    std::pair<dev_t, ino_t> id;
    if (!file_id(path, id) || !run.inputs.count(id)) return false;
    complain(run, path, "is one of the inputs; not replaced");
    return true;
}

// "NAME-007.png": at least three digits, more when the file holds more than 1,000 pictures.
std::string png_name(const std::string& name, size_t index, size_t count) {
    const size_t digits = std::max<size_t>(3, std::to_string(count - 1).size());
    std::string number = std::to_string(index);
    number.insert(0, digits - number.size(), '0');
    return name + "-" + number + ".png";
}

// Says on standard error what the PNG of a picture cannot carry.
void report_marks(const std::string& input, size_t index, const std::string& png, const UnpackedPicture& p) {
    const std::string picture = "picture " + std::to_string(index) + (png.empty() ? "" : " (" + png + ")");
    if (p.outside_screen)
        std::fprintf(stderr, "zrvunpack: %s: %s, %d x %d at %d,%d, does not lie on the 640 x 400 screen; no PNG\n",
                     input.c_str(), picture.c_str(), p.width * 8, p.height, p.x0 * 8, p.y0);
    if (p.screen_dependent)
        std::fprintf(stderr,
                     "zrvunpack: %s: %s depends on what the screen held before it; its PNG shows it on a cleared "
                     "screen\n",
                     input.c_str(), picture.c_str());
    if (p.writes_outside)
        std::fprintf(stderr, "zrvunpack: %s: %s writes outside its own area; its PNG holds only that area\n",
                     input.c_str(), picture.c_str());
}

// The colour numbers of the pixels whose colour another number also shows (every other
// pixel 0), deflated as the manifest keeps them; empty when there are none.
std::vector<uint8_t> tied_pixels(const IndexedImage& image) {
    std::vector<uint8_t> numbers(image.pixels.size(), 0);
    bool any = false;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint8_t n = image.pixels[i];
        const auto same = std::count(image.colors.begin(), image.colors.end(), image.colors[n]);
        if (same > 1) numbers[i] = n, any = true;
    }
    return any ? deflate_tied_pixels(numbers) : std::vector<uint8_t>{};
}

// The manifest entry of a picture.
ManifestPicture manifest_entry(const UnpackedPicture& p, const std::string& png) {
    ManifestPicture m;
    m.kind = kind_of_image_type(p.image_type);
    m.x = p.x0 * 8, m.y = p.y0, m.width = p.width * 8, m.height = p.height;
    m.palette = p.own_palette;
    m.png = png;
    m.screen_dependent = p.screen_dependent;
    m.writes_outside = p.writes_outside;
    m.outside_screen = p.outside_screen;
    if (!png.empty()) m.tied_pixels = tied_pixels(p.image);
    return m;
}

// Writes one output of the run, unless it would replace an input; false when it was not written.
bool write_output(Run& run, const std::string& path, const std::function<Status()>& write) {
    if (is_input(run, path)) return false;
    if (Status written = write(); !written.ok()) {
        complain(run, path, written.error);
        return false;
    }
    return true;
}

// Writes a picture's PNG and, for editors, its palette as a GIMP palette and a swatch PNG.
bool write_picture_files(Run& run, const std::string& png, const std::string& title, const UnpackedPicture& p) {
    const std::string path = (run.dir / png).string();
    const std::string gpl = gimp_palette_text(title, p.image.colors, p.shown);
    IndexedImage swatch = swatch_image(p.image.colors);
    swatch.texts = {{"Software", "zrvunpack"}, {"Title", title}};
    bool written = write_output(run, path, [&] { return write_indexed_png(path, p.image); });
    const std::string gpl_path = gimp_palette_name(path), swatch_path = swatch_name(path);
    written = write_output(run, gpl_path, [&] { return replace_file(gpl_path, gpl.data(), gpl.size()); }) && written;
    written = write_output(run, swatch_path, [&] { return write_indexed_png(swatch_path, swatch); }) && written;
    return written;
}

// Unpacks one file's bytes: its PNGs, one picture at a time, then its manifest. The number
// of pictures, or -1 on failure.
long unpack_file(Run& run, const std::string& input, const std::string& name, const std::vector<uint8_t>& bytes) {
    const long count = count_pictures(bytes);
    if (count < 0) return complain(run, input, "not enough memory"), -1;
    Manifest manifest;
    manifest.source = file_part(input);
    manifest.preset = run.preset;
    bool written = true;
    auto take = [&](UnpackedPicture& p) {
        const size_t i = manifest.pictures.size();
        const std::string png = p.outside_screen ? "" : png_name(name, i, static_cast<size_t>(count));
        report_marks(input, i, png, p);
        manifest.pictures.push_back(manifest_entry(p, png));
        if (png.empty()) return;
        p.image.has_offset = true;
        p.image.offset_x = p.x0 * 8, p.image.offset_y = p.y0;
        set_monitor_pixels(p.image);
        p.image.texts = {{"Software", "zrvunpack"},
                         {"Source file", manifest.source},
                         {"Picture", std::to_string(i)},
                         {"Kind", kind_name(kind_of_image_type(p.image_type))}};
        written = write_picture_files(run, png, manifest.source + " picture " + std::to_string(i), p) && written;
    };
    if (!unpack_pictures(bytes, run.preset, take)) return complain(run, input, "not enough memory"), -1;
    const std::string json = manifest_json(manifest);
    const std::string path = (run.dir / (name + ".json")).string();
    if (is_input(run, path)) return -1;
    if (Status json_written = replace_file(path, json.data(), json.size()); !json_written.ok())
        return complain(run, path, json_written.error), -1;
    return written ? count : -1;
}

}  // namespace

int main(int argc, char** argv) {
    Run run;
    run.dir = ".";
    bool quiet = false, dir_given = false;
    std::vector<std::string> inputs;
    OptionWalk walk(argc, argv, kTool, "o:qP:");
    while (const int option = walk.next()) {
        if (option == 'q') quiet = true;
        else if (option == 'o') run.dir = walk.value(), dir_given = true;
        else if (option == 'P') run.preset = preset_for_option(walk.value().c_str());
        else inputs.push_back(walk.value());
    }
    if (inputs.empty()) walk.usage_error("no picture files");
    if (dir_given) {
        std::error_code failure;
        std::filesystem::create_directories(run.dir, failure);
        if (failure) {
            std::fprintf(stderr, "zrvunpack: %s: %s\n", run.dir.c_str(), failure.message().c_str());
            return 1;
        }
    }
    run.progress = !quiet && isatty(STDERR_FILENO);
    for (const std::string& input : inputs) {
        std::pair<dev_t, ino_t> id;
        if (file_id(input, id)) run.inputs.insert(id);
    }

    std::map<std::string, std::string> taken;  // NAME -> the input that has it
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& input = inputs[i];
        const std::string name = base_name(file_part(input));
        if (name.empty()) {
            complain(run, input, "no file name");
            continue;
        }
        if (!json_can_hold(file_part(input))) {
            complain(run, input, "the name is not UTF-8, which the manifest cannot hold");
            continue;
        }
        const auto earlier = taken.find(name);
        if (earlier != taken.end()) {
            complain(run, input, "same name " + name + " as " + earlier->second + "; refused, as its files would replace those");
            continue;
        }
        std::vector<uint8_t> bytes;
        if (Status read = read_input_file(input, bytes); !read.ok()) {
            complain(run, input, read.error);
            continue;
        }
        taken.emplace(name, input);
        const long count = unpack_file(run, input, name, bytes);
        if (count < 0) continue;
        if (run.progress)
            std::fprintf(stderr, "[%zu/%zu] %s: %ld picture%s\n", i + 1, inputs.size(), input.c_str(), count,
                         count == 1 ? "" : "s");
    }
    return run.failed ? 1 : 0;
}
