// zrvunpack: the pictures of .ZRV / .P picture files as PNGs: each picture's own area with
// a JSON manifest from which zrvpack --manifest packs the file again, the screen each file
// leaves (or the screen at each key wait), what each file holds, or a contact sheet; and
// the picture of a 16-colour .MAG file as a PNG at its place.
#include "contact_sheet.h"
#include "file_info.h"
#include "input_names.h"
#include "picture_unpack.h"
#include "screen_shots.h"

#include "base/option_number.h"
#include "command_line/command_line.h"
#include "encode/picture_pack.h"
#include "mag_image/mag_image.h"
#include "host/file_replace.h"
#include "host/shown_name.h"
#include "host/unifont.h"
#include "input_file/image_input.h"
#include "input_file/input_file.h"
#include "manifest/manifest.h"
#include "manifest/palette_files.h"
#include "palette/presets.h"
#include "png/png_io.h"
#include "render/pixel_shape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: zrvunpack [-o DIR] [-q] [-P N] [--aspect 1:1|4:3] [--keep-extension] FILE...\n"
    "       zrvunpack --screens [--stops] [-o DIR] [-q] [-P N] [-V N] [--keep-extension] FILE...\n"
    "       zrvunpack --info [--json] [-P N] FILE...\n"
    "       zrvunpack --sheet=OUT.png [--parts|--stops] [--columns=N] [--shrink=N]\n"
    "                 [-P N] [-V N] FILE...\n"
    "Writes every picture of each picture file, in file order, as DIR/NAME-000.png,\n"
    "NAME-001.png, ... (NAME: the file's base name, case kept, with its extension where\n"
    "two inputs' would be the same), each with its palette as\n"
    "NAME-000.gpl and NAME-000-palette.png, and the manifest DIR/NAME.json, from which\n"
    "zrvpack --manifest DIR/NAME.json packs the file again. Each PNG is the picture's own\n"
    "area drawn alone on a cleared screen, in the palette the loader shows it in, with its\n"
    "placement (oFFs) and the pixel shape (pHYs). FILE is a name or an MS-DOS wildcard, as\n"
    "zrvl takes it (.ZRV and .P files only), or - for standard input.\n"
    "  --screens     instead, DIR/NAME.png: the whole screen as zrvl -C FILE leaves it\n"
    "  --stops       instead, DIR/NAME-000.png, ...: the screen at each key wait of\n"
    "                zrvl -C -K FILE (after each picture of a .P file, after a .ZRV file)\n"
    "  --info        no pictures: one line per picture on standard output\n"
    "  --json        with --info, one JSON document instead (zrvunpack(1) gives its schema)\n"
    "  --sheet=OUT.png  no other files: a contact sheet of every screen (of every stop\n"
    "                with --stops, of every picture with --parts), names under them;\n"
    "                pages OUT-1.png, OUT-2.png, ... past 32,767 pixels\n"
    "  --columns=N   pictures a row of the sheet (default 6)\n"
    "  --shrink=N    the sheet's pictures scaled down N times (1..16, default 4)\n"
    "  --name=NAME   the file name of standard input (default stdin; NAME.P for a .P file)\n"
    "  --keep-extension  NAME with the file's extension always (CARD.ZRV-000.png)\n"
    "  -o DIR        where the files go (default: the current directory; made when missing)\n"
    "  -q            no progress line\n"
    "  -P N          built-in palette N (0..6) for pictures without one, as zrvl -PN (default 2)\n"
    "  -V N          the screens at tone N % (0..100), as zrvl -VN (default 100)\n"
    "  --aspect S    the pixel shape the PNGs record: 1:1, square as the machine shows\n"
    "                them (the default), or 4:3, 1.2 times as tall as wide (6 : 5)\n"
    "  -h, --help    this text\n"
    "  --version     the version\n";

constexpr ToolUsage kTool = {"zrvunpack", kUsage};

// What a run writes of each file.
enum class Output { kParts, kScreens, kStops };

// The progress line on a terminal: the files done of all, the file, pictures a second.
struct Progress {
    bool shown = false;  // standard error is a terminal and -q was not given
    bool on_screen = false;
    size_t total = 0, done = 0, pictures = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), drawn{};
};

struct Run {
    std::filesystem::path dir = ".";
    Settings settings;  // -P, -V, and the clear of -C
    Output output = Output::kParts;
    PixelShape shape = PS_SQUARE;  // what the PNGs record
    bool info = false, json = false;
    std::string sheet_path;
    ContactSheet sheet;
    std::set<std::pair<dev_t, ino_t>> inputs;  // files of the run, never replaced by its outputs
    std::set<std::string> written_in;          // the directories of its outputs, synced at the end
    std::vector<FileInfo> infos;
    Progress progress;
    bool failed = false;
    bool stopped = false;  // an output could not be written: as a full disk, the rest would fail alike
};

// Takes the progress line off the terminal, so that a message stands on a line of its own.
void progress_clear(Progress& p) {
    if (!p.on_screen) return;
    std::fputs("\r\x1b[K", stderr);
    p.on_screen = false;
}

// Counts a file done and shows the line again, at most ten times a second but for the last file.
void progress_step(Progress& p, const std::string& file, long pictures) {
    ++p.done;
    p.pictures += static_cast<size_t>(std::max(0L, pictures));
    const auto now = std::chrono::steady_clock::now();
    if (!p.shown || (p.done < p.total && now - p.drawn < std::chrono::milliseconds(100))) return;
    const double seconds = std::chrono::duration<double>(now - p.start).count();
    std::fprintf(stderr, "\r[%zu/%zu] %s: %zu picture%s so far, %.0f a second\x1b[K", p.done, p.total, shown_name(file).c_str(),
                 p.pictures, p.pictures == 1 ? "" : "s", seconds > 0 ? static_cast<double>(p.pictures) / seconds : 0.0);
    p.drawn = now;
    p.on_screen = true;
}

// Ends the progress line.
void progress_end(Progress& p) {
    if (p.on_screen) std::fputs("\n", stderr);
    p.on_screen = false;
}

// Prints "zrvunpack: text" on standard error.
void say(Run& run, const std::string& text) {
    progress_clear(run.progress);
    std::fprintf(stderr, "zrvunpack: %s\n", shown_name(text).c_str());
}

// Says "zrvunpack: what: why" and marks the run as failed.
void complain(Run& run, const std::string& what, const std::string& why) {
    say(run, what + ": " + why);
    run.failed = true;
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
void report_marks(Run& run, const std::string& input, size_t index, const std::string& png, const UnpackedPicture& p) {
    const std::string picture = input + ": picture " + std::to_string(index) + (png.empty() ? "" : " (" + png + ")");
    if (p.outside_screen) {
        const std::string lines = std::to_string(p.image.height) + (p.image.height == 1 ? " line" : " lines");
        say(run, picture + ", " + std::to_string(p.width * 8) + " x " + std::to_string(p.height) + " at " +
                     std::to_string(p.x0 * 8) + "," + std::to_string(p.y0) + ", does not lie on the 640 x 400 screen; " +
                     (png.empty() ? "no PNG" : "its PNG holds the " + lines + " on it") + ", its bytes are kept for packing");
    }
    if (p.screen_dependent)
        say(run, picture + " depends on what the screen held before it; its PNG shows it on a cleared screen");
    if (p.writes_outside) say(run, picture + " writes outside its own area; its PNG holds only that area");
}

// Gives a PNG of the run its place on the screen, pixel shape and texts.
void stamp(IndexedImage& image, int64_t x, int64_t y, PixelShape shape, std::vector<ImageText> texts) {
    image.has_offset = true;
    image.offset_x = x, image.offset_y = y;
    set_pixel_shape(image, shape);
    image.texts = {{"Software", "zrvunpack"}};
    image.texts.insert(image.texts.end(), texts.begin(), texts.end());
}

// The colour numbers of the pixels whose colour another number also shows (every other
// pixel 0), deflated as the manifest keeps them; empty when there are none.
std::vector<uint8_t> tied_pixels(const IndexedImage& image) {
    std::array<bool, kPaletteEntries> tied{};
    bool any_tie = false;
    for (size_t n = 0; n < image.colors.size() && n < kPaletteEntries; ++n) {
        tied[n] = std::count(image.colors.begin(), image.colors.end(), image.colors[n]) > 1;
        any_tie = any_tie || tied[n];
    }
    if (!any_tie) return {};
    std::vector<uint8_t> numbers(image.pixels.size(), 0);
    bool any = false;
    for (size_t i = 0; i < image.pixels.size(); ++i)
        if (tied[image.pixels[i] & 15]) numbers[i] = image.pixels[i], any = true;
    return any ? deflate_tied_pixels(numbers) : std::vector<uint8_t>{};
}

// True for a picture that its PNG does not carry whole, whose own bytes the manifest keeps.
bool keeps_bytes(const UnpackedPicture& p) { return p.outside_screen || p.screen_dependent || p.writes_outside; }

// The manifest entry of a picture; `bytes` the file of its own bytes, or empty.
ManifestPicture manifest_entry(const UnpackedPicture& p, const std::string& png, const std::string& bytes) {
    ManifestPicture m;
    m.kind = kind_of_image_type(p.image_type);
    m.x = p.x0 * 8, m.y = p.y0, m.width = p.width * 8, m.height = p.height;
    m.palette = p.own_palette;
    m.png = png;
    m.screen_dependent = p.screen_dependent;
    m.writes_outside = p.writes_outside;
    m.outside_screen = p.outside_screen;
    m.bytes = bytes;
    if (!png.empty()) m.tied_pixels = tied_pixels(p.image);
    return m;
}

// Writes one output of the run, unless it would replace an input; false when it was not
// written. The first that cannot be written stops the run, with one message. Outputs are
// not synced one by one: the run makes them durable at its end.
bool write_output(Run& run, const std::string& path, const std::function<Status()>& write) {
    if (run.stopped || is_input(run, path)) return false;
    if (Status written = write(); !written.ok()) {
        complain(run, path, written.error + "; the run stops here");
        run.stopped = true;
        return false;
    }
    if (path != "-") run.written_in.insert(std::filesystem::path(path).parent_path().string());
    return true;
}

// Writes text, or a PNG, as one output of the run.
bool write_text(Run& run, const std::string& path, const std::string& text) {
    return write_output(run, path, [&] { return replace_file(path, text.data(), text.size(), FileSync::kNone); });
}
bool write_png(Run& run, const std::string& path, const IndexedImage& image) {
    return write_output(run, path, [&] { return write_indexed_png(path, image, FileSync::kNone); });
}

// Makes every output of the run durable at once: one sync of each file system written to.
void sync_outputs(Run& run) {
    std::set<dev_t> synced;
    for (const std::string& dir : run.written_in) {
        const std::string path = dir.empty() ? "." : dir;
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && (synced.count(st.st_dev) || syncfs(fd) == 0)) synced.insert(st.st_dev);
        else complain(run, path, std::string("cannot make the files durable: ") + std::strerror(errno));
        if (fd >= 0) close(fd);
    }
}

// Writes a picture's PNG and, for editors, its palette as a GIMP palette and a swatch PNG.
bool write_picture_files(Run& run, const std::string& png, const std::string& title, const UnpackedPicture& p) {
    const std::string path = (run.dir / png).string();
    const std::string gpl = gimp_palette_text(title, p.image.colors, p.shown);
    IndexedImage swatch = swatch_image(p.image.colors);
    swatch.texts = {{"Software", "zrvunpack"}, {"Title", title}};
    bool written = write_png(run, path, p.image);
    written = write_text(run, gimp_palette_name(path), gpl) && written;
    written = write_png(run, swatch_name(path), swatch) && written;
    return written;
}

// Unpacks one file's pictures: their PNGs and palettes, one picture at a time, then its
// manifest; or, for a sheet, their small copies. The number of pictures, or -1 on failure.
long unpack_parts(Run& run, const InputName& input, const LoadedFile& loaded) {
    const long count = count_pictures(loaded.input());
    Manifest manifest;
    manifest.source = input.file;
    manifest.source_bytes = input.file_bytes;
    manifest.preset = run.settings.preset_number;
    bool written = true;
    const bool for_sheet = !run.sheet_path.empty();
    size_t pictures = 0;
    auto take = [&](UnpackedPicture& p) {
        const size_t i = pictures++;
        const std::string numbered = png_name(input.name, i, static_cast<size_t>(count));
        const std::string stem = numbered.substr(0, numbered.size() - 4);
        const std::string png = p.image.pixels.empty() ? "" : numbered;
        if (for_sheet) {
            if (!png.empty()) sheet_add(run.sheet, p.image, stem);
            return;
        }
        const std::string bytes = keeps_bytes(p) ? stem + ".bin" : "";
        if (!bytes.empty())
            written = write_text(run, (run.dir / bytes).string(),
                                 std::string(reinterpret_cast<const char*>(loaded.input().buffer) + p.offset,
                                             static_cast<size_t>(p.bytes))) &&
                      written;
        manifest.pictures.push_back(manifest_entry(p, png, bytes));
        report_marks(run, input.shown, i, png, p);
        if (png.empty()) return;
        stamp(p.image, p.x0 * 8, p.y0, run.shape,
              {{"Source file", manifest.source},
               {"Picture", std::to_string(i)},
               {"Kind", kind_name(kind_of_image_type(p.image_type))}});
        written = write_picture_files(run, png, manifest.source + " picture " + std::to_string(i), p) && written;
    };
    unpack_pictures(loaded.input(), run.settings.preset_number, take);
    if (for_sheet) return count;
    const std::string json = manifest_json(manifest);
    const std::string path = (run.dir / (input.name + ".json")).string();
    written = write_text(run, path, json) && written;
    return written ? count : -1;
}

// Writes the screen a file leaves, or the screen at each of its stops; or, for a sheet,
// their small copies. The number of pictures shown, or -1 on failure.
long unpack_screens(Run& run, const InputName& input, const LoadedFile& loaded) {
    const bool stops = run.output == Output::kStops;
    const long pictures = count_pictures(loaded.input());
    const size_t count = stops && input.is_p_file ? static_cast<size_t>(pictures) : 1;
    bool written = true;
    const ScreenMoments moments = stops ? ScreenMoments::kEachStop : ScreenMoments::kAfterFile;
    file_screens(loaded.input(), run.settings, input.is_p_file, moments, [&](int stop, IndexedImage& screen) {
        const std::string png = stops ? png_name(input.name, static_cast<size_t>(stop), count) : input.name + ".png";
        if (!run.sheet_path.empty())
            return sheet_add(run.sheet, screen, stops ? png.substr(0, png.size() - 4) : input.file);
        std::vector<ImageText> texts = {{"Source file", input.file}};
        if (stops) texts.push_back({"Stop", std::to_string(stop)});
        stamp(screen, 0, 0, run.shape, texts);
        written = write_png(run, (run.dir / png).string(), screen) && written;
    });
    return written ? pictures : -1;
}

// The checks on a file's NAME before any output of it is written: a name at all, one the
// manifest and the PNGs' texts can hold, and one that no earlier input of the run has.
bool name_is_free(Run& run, const InputName& input, std::map<std::string, std::string>& taken) {
    if (input.name.empty()) return complain(run, input.shown, "no file name"), false;
    if (!json_can_hold(input.file))
        return complain(run, input.shown,
                        "the name is neither UTF-8 nor code page 932, which the manifest and the PNGs cannot hold"),
               false;
    const auto [earlier, added] = taken.emplace(input.name, input.shown);
    if (!added)
        complain(run, input.shown,
                 "same name " + input.name + " as " + earlier->second + "; refused, as its files would replace those");
    return added;
}

// Says why an input was not read, in the report of --info too.
void not_read(Run& run, const InputName& input, const std::string& why) {
    if (run.info) {
        FileInfo unread;
        unread.name = input.shown, unread.name_bytes = input.shown_bytes, unread.error = why;
        run.infos.push_back(std::move(unread));
    }
    complain(run, input.shown, why);
}

// A MAG file's one picture: its line of --info, its PNG at its place, or its small copy
// on the sheet. 1, or -1 when it cannot be read or written.
long take_mag(Run& run, const InputName& input, const LoadedFile& loaded) {
    const uint8_t* bytes = loaded.input().buffer;
    if (run.info) {
        FileInfo info = mag_file_info(input.shown, bytes, loaded.size());
        info.name_bytes = input.shown_bytes;
        const bool read = info.error.empty();
        if (!read) complain(run, input.shown, info.error);
        run.infos.push_back(std::move(info));
        return read ? 1 : -1;
    }
    IndexedImage image;
    if (const Status read = mag_image(bytes, loaded.size(), image); !read.ok())
        return complain(run, input.shown, read.error), -1;
    if (!run.sheet_path.empty()) return sheet_add(run.sheet, image, input.file), 1;
    stamp(image, image.offset_x, image.offset_y, run.shape, {{"Source file", input.file}, {"Kind", "mag"}});
    return write_png(run, (run.dir / (input.name + ".png")).string(), image) ? 1 : -1;
}

// Reads one input and does the run's work on it: the number of its pictures, or -1.
long take_input(Run& run, const InputName& input, std::map<std::string, std::string>& taken) {
    if (!input.refusal.empty()) return not_read(run, input, input.refusal), -1;
    const bool writes_files = !run.info && run.sheet_path.empty();
    if (writes_files && !name_is_free(run, input, taken)) return -1;
    LoadedFile loaded;
    const Status read = input.path == "-" ? load_input_fd(STDIN_FILENO, loaded) : load_input(input.path, loaded);
    if (!read.ok()) return not_read(run, input, read.error), -1;
    if (input.is_mag) return take_mag(run, input, loaded);
    if (run.info) {
        run.infos.push_back(file_info(input.shown, input.is_p_file, loaded.input(), loaded.size(),
                                      run.settings.preset_number));
        run.infos.back().name_bytes = input.shown_bytes;
        return static_cast<long>(run.infos.back().pictures.size());
    }
    return run.output == Output::kParts ? unpack_parts(run, input, loaded) : unpack_screens(run, input, loaded);
}

// Writes the contact sheet of the run, page by page.
void write_sheet(Run& run, const GlyphFont& font) {
    if (!run.sheet.failure.empty()) return complain(run, run.sheet_path, run.sheet.failure);
    const SheetLayout layout = sheet_layout(run.sheet);
    if (layout.pages > 1 && run.sheet_path == "-")
        return complain(run, "standard output",
                        "the sheet takes " + std::to_string(layout.pages) + " pages of at most " +
                            std::to_string(kSheetSide) + " pixels, one file each; name the sheet's file");
    IndexedImage form;
    set_pixel_shape(form, run.shape);
    form.texts = {{"Software", "zrvunpack"}};
    for (int page = 0; page < layout.pages; ++page) {
        const std::string name = sheet_page_name(run.sheet_path, layout, page);
        if (!write_output(run, name, [&] { return sheet_write_page(run.sheet, layout, font, page, name, form); })) return;
    }
}

// Why the output directory cannot be made, when it or a folder on its way is a symbolic
// link to nothing (which create_directories calls "File exists"); empty otherwise.
std::string dangling_link_on(const std::filesystem::path& dir) {
    std::error_code failure;
    for (std::filesystem::path p = dir; !p.empty() && p != p.root_path(); p = p.parent_path())
        if (std::filesystem::is_symlink(p, failure) && !std::filesystem::exists(p, failure))
            return p.string() + ": a symbolic link to " + std::filesystem::read_symlink(p, failure).string() +
                   ", which does not exist";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    Run run;
    run.settings.clear_screen = 1;
    bool quiet = false, dir_given = false, screens = false, stops = false, parts = false, keep_extension = false;
    std::string stdin_name = "stdin";
    std::vector<std::string> arguments;
    OptionWalk walk(argc, argv, kTool, "o:qP:V:",
                    {{"screens", no_argument, nullptr, 's'},
                     {"stops", no_argument, nullptr, 'S'},
                     {"parts", no_argument, nullptr, 'p'},
                     {"info", no_argument, nullptr, 'i'},
                     {"json", no_argument, nullptr, 'j'},
                     {"sheet", required_argument, nullptr, 'e'},
                     {"columns", required_argument, nullptr, 'c'},
                     {"shrink", required_argument, nullptr, 'k'},
                     {"name", required_argument, nullptr, 'n'},
                     {"aspect", required_argument, nullptr, 'a'},
                     {"keep-extension", no_argument, nullptr, 'x'}});
    while (const int option = walk.next()) {
        const std::string& v = walk.value();
        if (option == 'q') quiet = true;
        else if (option == 'o') run.dir = v, dir_given = true;
        else if (option == 'P') run.settings.preset_number = preset_for_option(v.c_str());
        else if (option == 'V') {
            int16_t tone = 100;
            run.settings.tone = read_option_number(v.c_str(), tone) ? std::clamp<int16_t>(tone, 0, 100) : int16_t{100};
        } else if (option == 's') screens = true;
        else if (option == 'S') stops = true;
        else if (option == 'p') parts = true;
        else if (option == 'i') run.info = true;
        else if (option == 'j') run.json = true;
        else if (option == 'e') run.sheet_path = v;
        else if (option == 'c') run.sheet.columns = walk.number("--columns", 1, 1000);
        else if (option == 'k') run.sheet.shrink = walk.number("--shrink", 1, 16);
        else if (option == 'n') stdin_name = v;
        else if (option == 'a') run.shape = aspect_value(walk);
        else if (option == 'x') keep_extension = true;
        else arguments.push_back(v);
    }
    if (arguments.empty()) walk.usage_error("no picture files");
    if (parts && (screens || stops)) walk.usage_error("--parts goes with neither --screens nor --stops");
    if (run.info && (screens || stops || parts || !run.sheet_path.empty()))
        walk.usage_error("--info writes no pictures: it takes no --screens, --stops, --parts or --sheet");
    if (run.json && !run.info) walk.usage_error("--json goes with --info");
    if (run.sheet_path.empty() && parts) walk.usage_error("--parts goes with --sheet (without it, parts are the default)");
    if (stdin_name.empty() || stdin_name.find('/') != std::string::npos)
        walk.usage_error("--name takes a file name without a directory");
    if (std::count(arguments.begin(), arguments.end(), "-") > 1) walk.usage_error("standard input can be read once");
    run.output = stops ? Output::kStops : (screens || (!run.sheet_path.empty() && !parts)) ? Output::kScreens
                                                                                           : Output::kParts;
    GlyphFont font;
    if (!run.sheet_path.empty()) {
        if (Status loaded = load_unifont(font); !loaded.ok()) return say(run, loaded.error), 1;
        if (Status started = sheet_start(run.sheet, run.sheet_path); !started.ok()) return say(run, started.error), 1;
    }
    if (dir_given) {
        std::error_code failure;
        std::filesystem::create_directories(run.dir, failure);
        if (failure) {
            const std::string dangling = dangling_link_on(run.dir);
            return say(run, dangling.empty() ? run.dir.string() + ": " + failure.message() : dangling), 1;
        }
    }

    const std::vector<InputName> inputs = find_inputs(arguments, stdin_name, keep_extension);
    for (const InputName& input : inputs) {
        std::pair<dev_t, ino_t> id;
        if (input.refusal.empty() && input.path != "-" && file_id(input.path, id)) run.inputs.insert(id);
    }
    run.progress.shown = !quiet && isatty(STDERR_FILENO);
    run.progress.total = inputs.size();
    std::map<std::string, std::string> taken;  // NAME -> the input that has it
    for (size_t i = 0; i < inputs.size() && !run.stopped; ++i)
        progress_step(run.progress, inputs[i].shown, take_input(run, inputs[i], taken));
    progress_end(run.progress);
    if (!run.sheet_path.empty()) write_sheet(run, font);
    sync_outputs(run);
    if (run.info) {
        if (run.json) std::fputs(info_json(run.infos, run.settings.preset_number).c_str(), stdout);
        else
            for (const std::string& line : info_lines(run.infos)) std::printf("%s\n", line.c_str());
        if (std::fflush(stdout) != 0) return say(run, "standard output: cannot be written"), 1;
    }
    return run.failed ? 1 : 0;
}
