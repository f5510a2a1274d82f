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
#include "ordered_work/ordered_work.h"
#include "palette/presets.h"
#include "png/png_io.h"
#include "render/pixel_shape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: zrvunpack [-o DIR] [-q] [-j N] [-P N] [--aspect 1:1|4:3] [--keep-extension] FILE...\n"
    "       zrvunpack --screens [--stops] [-o DIR] [-q] [-j N] [-P N] [-V N]\n"
    "                 [--keep-extension] FILE...\n"
    "       zrvunpack --info [--json] [-j N] [-P N] FILE...\n"
    "       zrvunpack --sheet=OUT.png [--parts|--stops] [--columns=N] [--shrink=N]\n"
    "                 [-j N] [-P N] [-V N] FILE...\n"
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
    "  -j, --jobs N  files worked on at once (1..1024; default: the cores the process may\n"
    "                use); the outputs, messages and their order are those of -j 1\n"
    "  -P N          built-in palette N (0..6) for pictures without one, as zrvl -PN (default 2)\n"
    "  -V N          the screens at tone N % (0..100), as zrvl -VN (default 100)\n"
    "  --aspect S    the pixel shape the PNGs record: 1:1, square as the machine shows\n"
    "                them (the default), or 4:3, 1.2 times as tall as wide (6 : 5)\n"
    "  -h, --help    this text\n"
    "  --version     the version\n";

constexpr ToolUsage kTool = {"zrvunpack", kUsage};

constexpr int kMostJobs = 1024;  // files worked on at once, at most

// What a run writes of each file.
enum class Output { kParts, kScreens, kStops };

// The progress line on a terminal: the files done of all, the file, pictures a second.
struct Progress {
    bool shown = false;  // standard error is a terminal and -q was not given
    bool on_screen = false;
    size_t total = 0, done = 0, pictures = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), drawn{};
};

// The run's settings, read alone while files are worked on at once, and what the files
// gave it, which only the thread that takes them in input order changes.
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
    // The first file (by its place among the inputs) that stopped the run; nothing after
    // it is written, also while files after it are still being worked on.
    std::atomic<size_t> first_stop{std::numeric_limits<size_t>::max()};
};

// What the work on one file gives the run, kept until every file before it is taken, so
// that a run on many cores says and writes what a run on one does, in the same order.
struct FileOutcome {
    std::vector<std::string> messages;  // for standard error, in the order said
    bool failed = false;
    bool stopped = false;  // an output of it could not be written: the run stops with it
    long pictures = -1;    // its pictures, or -1 on failure
    std::vector<PendingFile> outputs;  // written whole beside their names, renamed in when taken
    std::set<std::string> written_in;
    std::optional<FileInfo> info;  // with --info
    std::vector<SheetTile> tiles;  // with --sheet
    std::string sheet_failure;
};

// The work on one file: the run, the file's place among its inputs, what it gives.
struct Job {
    Run& run;
    size_t index = 0;
    FileOutcome out;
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

// The same for one file's work, said when the run takes it.
void say(Job& job, const std::string& text) { job.out.messages.push_back(text); }
void complain(Job& job, const std::string& what, const std::string& why) {
    say(job, what + ": " + why);
    job.out.failed = true;
}

// Takes what a file's work gave into the run, its outputs given their names in the order
// written; false when the run stops with it. `index` is its place among the inputs.
bool take_outcome(Run& run, FileOutcome& out, size_t index) {
    for (const std::string& text : out.messages) say(run, text);
    bool renaming = true;
    for (PendingFile& output : out.outputs) {
        if (!renaming) {
            pending_file_abandon(output);
        } else if (Status renamed = pending_file_commit(output, FileSync::kNone); !renamed.ok()) {
            say(run, output.path + ": " + renamed.error + "; the run stops here");
            out.failed = out.stopped = true, out.pictures = -1;
            renaming = false;
        }
    }
    out.outputs.clear();
    if (out.stopped && index < run.first_stop.load()) run.first_stop.store(index);
    run.failed = run.failed || out.failed;
    run.written_in.insert(out.written_in.begin(), out.written_in.end());
    if (out.info) run.infos.push_back(std::move(*out.info));
    sheet_keep(run.sheet, out.tiles, out.sheet_failure);
    run.stopped = run.stopped || out.stopped;
    return !out.stopped;
}

// The device and inode of an existing file.
bool file_id(const std::string& path, std::pair<dev_t, ino_t>& id) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// True when the path is one of the run's inputs, which no output replaces; says so.
bool is_input(Job& job, const std::string& path) {
    std::pair<dev_t, ino_t> id;
    if (!file_id(path, id) || !job.run.inputs.count(id)) return false;
    complain(job, path, "is one of the inputs; not replaced");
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
void report_marks(Job& job, const std::string& input, size_t index, const std::string& png, const UnpackedPicture& p) {
    const std::string picture = input + ": picture " + std::to_string(index) + (png.empty() ? "" : " (" + png + ")");
    if (p.outside_screen) {
        const std::string lines = std::to_string(p.image.height) + (p.image.height == 1 ? " line" : " lines");
        say(job, picture + ", " + std::to_string(p.width * 8) + " x " + std::to_string(p.height) + " at " +
                     std::to_string(p.x0 * 8) + "," + std::to_string(p.y0) + ", does not lie on the 640 x 400 screen; " +
                     (png.empty() ? "no PNG" : "its PNG holds the " + lines + " on it") + ", its bytes are kept for packing");
    }
    if (p.screen_dependent)
        say(job, picture + " depends on what the screen held before it; its PNG shows it on a cleared screen");
    if (p.writes_outside) say(job, picture + " writes outside its own area; its PNG holds only that area");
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
// written. The first that cannot be written stops the run, with one message: nothing more
// of its file, nor of any file after it, takes its name. Outputs are not synced one by one:
// the run makes them durable at its end.
bool write_output(Job& job, const std::string& path, const std::function<Status()>& write) {
    if (job.out.stopped || job.run.first_stop.load() < job.index || is_input(job, path)) return false;
    if (Status written = write(); !written.ok()) {
        complain(job, path, written.error + "; the run stops here");
        job.out.stopped = true;
        size_t first = job.run.first_stop.load();
        while (job.index < first && !job.run.first_stop.compare_exchange_weak(first, job.index)) {
        }
        return false;
    }
    if (path != "-") job.out.written_in.insert(std::filesystem::path(path).parent_path().string());
    return true;
}

// Writes bytes as one output of a file, under their name once the file is taken.
bool write_bytes(Job& job, const std::string& path, const void* data, size_t size) {
    PendingFile output;
    if (!write_output(job, path, [&] { return pending_file_write(path, data, size, output, FileSync::kNone); }))
        return false;
    job.out.outputs.push_back(std::move(output));
    return true;
}

// Writes text, or a PNG, as one output of a file.
bool write_text(Job& job, const std::string& path, const std::string& text) {
    return write_bytes(job, path, text.data(), text.size());
}
bool write_png(Job& job, const std::string& path, const IndexedImage& image) {
    std::vector<uint8_t> bytes;
    Status encoded = encode_indexed_png(image, bytes);
    if (!encoded.ok()) return write_output(job, path, [&] { return encoded; });
    return write_bytes(job, path, bytes.data(), bytes.size());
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
bool write_picture_files(Job& job, const std::string& png, const std::string& title, const UnpackedPicture& p) {
    const std::string path = (job.run.dir / png).string();
    const std::string gpl = gimp_palette_text(title, p.image.colors, p.shown);
    IndexedImage swatch = swatch_image(p.image.colors);
    swatch.texts = {{"Software", "zrvunpack"}, {"Title", title}};
    bool written = write_png(job, path, p.image);
    written = write_text(job, gimp_palette_name(path), gpl) && written;
    written = write_png(job, swatch_name(path), swatch) && written;
    return written;
}

// Makes a picture's small copy for the sheet, unless an earlier one of the file failed.
void keep_tile(Job& job, const IndexedImage& picture, const std::string& label) {
    if (!job.out.sheet_failure.empty()) return;
    SheetTile tile;
    if (Status made = sheet_make_tile(job.run.sheet, picture, label, tile); !made.ok()) job.out.sheet_failure = made.error;
    else job.out.tiles.push_back(std::move(tile));
}

// Unpacks one file's pictures: their PNGs and palettes, one picture at a time, then its
// manifest; or, for a sheet, their small copies. The number of pictures, or -1 on failure.
long unpack_parts(Job& job, const InputName& input, const LoadedFile& loaded) {
    const Run& run = job.run;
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
            if (!png.empty()) keep_tile(job, p.image, stem);
            return;
        }
        const std::string bytes = keeps_bytes(p) ? stem + ".bin" : "";
        if (!bytes.empty())
            written = write_text(job, (run.dir / bytes).string(),
                                 std::string(reinterpret_cast<const char*>(loaded.input().buffer) + p.offset,
                                             static_cast<size_t>(p.bytes))) &&
                      written;
        manifest.pictures.push_back(manifest_entry(p, png, bytes));
        report_marks(job, input.shown, i, png, p);
        if (png.empty()) return;
        stamp(p.image, p.x0 * 8, p.y0, run.shape,
              {{"Source file", manifest.source},
               {"Picture", std::to_string(i)},
               {"Kind", kind_name(kind_of_image_type(p.image_type))}});
        written = write_picture_files(job, png, manifest.source + " picture " + std::to_string(i), p) && written;
    };
    unpack_pictures(loaded.input(), run.settings.preset_number, take);
    if (for_sheet) return count;
    const std::string json = manifest_json(manifest);
    const std::string path = (run.dir / (input.name + ".json")).string();
    written = write_text(job, path, json) && written;
    return written ? count : -1;
}

// Writes the screen a file leaves, or the screen at each of its stops; or, for a sheet,
// their small copies. The number of pictures shown, or -1 on failure.
long unpack_screens(Job& job, const InputName& input, const LoadedFile& loaded) {
    const Run& run = job.run;
    const bool stops = run.output == Output::kStops;
    const long pictures = count_pictures(loaded.input());
    const size_t count = stops && input.is_p_file ? static_cast<size_t>(pictures) : 1;
    bool written = true;
    const ScreenMoments moments = stops ? ScreenMoments::kEachStop : ScreenMoments::kAfterFile;
    file_screens(loaded.input(), run.settings, input.is_p_file, moments, [&](int stop, IndexedImage& screen) {
        const std::string png = stops ? png_name(input.name, static_cast<size_t>(stop), count) : input.name + ".png";
        if (!run.sheet_path.empty())
            return keep_tile(job, screen, stops ? png.substr(0, png.size() - 4) : input.file);
        std::vector<ImageText> texts = {{"Source file", input.file}};
        if (stops) texts.push_back({"Stop", std::to_string(stop)});
        stamp(screen, 0, 0, run.shape, texts);
        written = write_png(job, (run.dir / png).string(), screen) && written;
    });
    return written ? pictures : -1;
}

// Why each input's NAME can take no outputs ("" where it can), found in input order before
// any output is written: a name at all, one the manifest and the PNGs' texts can hold, and
// one that no earlier input of the run has.
std::vector<std::string> names_refused(const std::vector<InputName>& inputs) {
    std::vector<std::string> refused(inputs.size());
    std::map<std::string, std::string> taken;  // NAME -> the input that has it
    for (size_t i = 0; i < inputs.size(); ++i) {
        const InputName& input = inputs[i];
        if (!input.refusal.empty()) continue;
        if (input.name.empty()) refused[i] = "no file name";
        else if (!json_can_hold(input.file))
            refused[i] = "the name is neither UTF-8 nor code page 932, which the manifest and the PNGs cannot hold";
        else if (const auto [earlier, added] = taken.emplace(input.name, input.shown); !added)
            refused[i] = "same name " + input.name + " as " + earlier->second + "; refused, as its files would replace those";
    }
    return refused;
}

// Says why an input was not read, in the report of --info too.
void not_read(Job& job, const InputName& input, const std::string& why) {
    if (job.run.info) {
        FileInfo unread;
        unread.name = input.shown, unread.name_bytes = input.shown_bytes, unread.error = why;
        job.out.info = std::move(unread);
    }
    complain(job, input.shown, why);
}

// A MAG file's one picture: its line of --info, its PNG at its place, or its small copy
// on the sheet. 1, or -1 when it cannot be read or written.
long take_mag(Job& job, const InputName& input, const LoadedFile& loaded) {
    const Run& run = job.run;
    const uint8_t* bytes = loaded.input().buffer;
    if (run.info) {
        FileInfo info = mag_file_info(input.shown, bytes, loaded.size());
        info.name_bytes = input.shown_bytes;
        const bool read = info.error.empty();
        if (!read) complain(job, input.shown, info.error);
        job.out.info = std::move(info);
        return read ? 1 : -1;
    }
    IndexedImage image;
    if (const Status read = mag_image(bytes, loaded.size(), image); !read.ok())
        return complain(job, input.shown, read.error), -1;
    if (!run.sheet_path.empty()) return keep_tile(job, image, input.file), 1;
    stamp(image, image.offset_x, image.offset_y, run.shape, {{"Source file", input.file}, {"Kind", "mag"}});
    return write_png(job, (run.dir / (input.name + ".png")).string(), image) ? 1 : -1;
}

// Reads one input and does the run's work on it: the number of its pictures, or -1.
// Nothing is done once a file before it has stopped the run.
long take_input(Job& job, const InputName& input, const std::string& name_refused) {
    const Run& run = job.run;
    if (run.first_stop.load() < job.index) return -1;
    if (!input.refusal.empty()) return not_read(job, input, input.refusal), -1;
    const bool writes_files = !run.info && run.sheet_path.empty();
    if (writes_files && !name_refused.empty()) return complain(job, input.shown, name_refused), -1;
    LoadedFile loaded;
    const Status read = input.path == "-" ? load_input_fd(STDIN_FILENO, loaded) : load_input(input.path, loaded);
    if (!read.ok()) return not_read(job, input, read.error), -1;
    if (input.is_mag) return take_mag(job, input, loaded);
    if (run.info) {
        job.out.info = file_info(input.shown, input.is_p_file, loaded.input(), loaded.size(), run.settings.preset_number);
        job.out.info->name_bytes = input.shown_bytes;
        return static_cast<long>(job.out.info->pictures.size());
    }
    return run.output == Output::kParts ? unpack_parts(job, input, loaded) : unpack_screens(job, input, loaded);
}

// Writes the contact sheet of the run, page by page.
void write_sheet(Job& job, const GlyphFont& font) {
    Run& run = job.run;
    if (!run.sheet.failure.empty()) return complain(job, run.sheet_path, run.sheet.failure);
    const SheetLayout layout = sheet_layout(run.sheet);
    if (layout.pages > 1 && run.sheet_path == "-")
        return complain(job, "standard output",
                        "the sheet takes " + std::to_string(layout.pages) + " pages of at most " +
                            std::to_string(kSheetSide) + " pixels, one file each; name the sheet's file");
    IndexedImage form;
    set_pixel_shape(form, run.shape);
    form.texts = {{"Software", "zrvunpack"}};
    for (int page = 0; page < layout.pages; ++page) {
        const std::string name = sheet_page_name(run.sheet_path, layout, page);
        if (!write_output(job, name, [&] { return sheet_write_page(run.sheet, layout, font, page, name, form); })) return;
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
    unsigned jobs = 0;  // files at once; 0 for the cores the process may use
    OptionWalk walk(argc, argv, kTool, "o:qP:V:j:",
                    {{"screens", no_argument, nullptr, 's'},
                     {"stops", no_argument, nullptr, 'S'},
                     {"parts", no_argument, nullptr, 'p'},
                     {"info", no_argument, nullptr, 'i'},
                     {"json", no_argument, nullptr, 'J'},
                     {"jobs", required_argument, nullptr, 'j'},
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
        else if (option == 'J') run.json = true;
        else if (option == 'j') jobs = static_cast<unsigned>(walk.number("-j", 1, kMostJobs));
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
    if (jobs == 0) jobs = usable_cores();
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
    const std::vector<std::string> refused = names_refused(inputs);
    // Files worked on at once, each one's outcome taken in input order. An outcome holds no
    // input: a few more of them than the jobs may wait while the main thread writes.
    const size_t window = static_cast<size_t>(jobs) * 4;
    std::vector<FileOutcome> outcomes(window);
    run_in_order(
        inputs.size(), jobs, window,
        [&](size_t i, size_t slot) {
            Job job{run, i, {}};
            job.out.pictures = take_input(job, inputs[i], refused[i]);
            outcomes[slot] = std::move(job.out);
        },
        [&](size_t i, size_t slot) {
            FileOutcome out = std::exchange(outcomes[slot], {});
            const bool go_on = take_outcome(run, out, i);
            progress_step(run.progress, inputs[i].shown, out.pictures);
            return go_on;
        });
    for (FileOutcome& untaken : outcomes)  // files begun after the one that stopped the run
        for (PendingFile& output : untaken.outputs) pending_file_abandon(output);
    progress_end(run.progress);
    if (!run.sheet_path.empty()) {
        Job job{run, inputs.size(), {}};
        write_sheet(job, font);
        take_outcome(run, job.out, job.index);
    }
    sync_outputs(run);
    if (run.info) {
        if (run.json) std::fputs(info_json(run.infos, run.settings.preset_number).c_str(), stdout);
        else
            for (const std::string& line : info_lines(run.infos)) std::printf("%s\n", line.c_str());
        if (std::fflush(stdout) != 0) return say(run, "standard output: cannot be written"), 1;
    }
    return run.failed ? 1 : 0;
}
