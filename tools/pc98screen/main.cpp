// pc98screen: inspects and sets the virtual PC-9801 screen device.
//
//   png FILE [--scale N] [--aspect[=1:1|4:3]] [--text]   the visible screen as an indexed PNG
//   dump FILE / load FILE             planes 0..3 (bytes 0..31,999 each), then the 48 palette bytes
//   status [--json]                   the display state, one "key: value" a line, or JSON
//   text [--clear]                    the text screen's 25 rows as UTF-8, or blanks them
//   machine normal|hires              sets the machine kind
//   key TEXT / --code N / --name KEY  puts keys in the machine's key buffer
//   record OUT.gif|OUT.webp [--run -- COMMAND...]   what the screen shows, as an animation
//   reset                             back to the power-on state
// FILE "-" is standard output or input.
#include "record.h"
#include "status.h"

#include "command_line/command_line.h"
#include "host/file_replace.h"
#include "host/device_file.h"
#include "host/program_exit.h"
#include "host/shown_name.h"
#include "host/unifont.h"
#include "pc98/key_codes.h"
#include "pc98/vsync.h"
#include "pc98/screen.h"
#include "png/png_io.h"
#include "render/pixel_shape.h"
#include "render/screen_picture.h"
#include "render/text_cells.h"

#include <strings.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kMaxScale = 8;
constexpr size_t kDumpBytes = kPlaneCount * kPlaneVisibleBytes + sizeof(ScreenDevice::palette);

const char kUsage[] =
    "usage: pc98screen png FILE [--scale N] [--aspect[=1:1|4:3]] [--text]\n"
    "       pc98screen dump FILE\n"
    "       pc98screen load FILE\n"
    "       pc98screen status [--json]\n"
    "       pc98screen text [--clear]\n"
    "       pc98screen machine normal|hires\n"
    "       pc98screen key TEXT | --code N | --name KEY\n"
    "       pc98screen record OUT.gif|OUT.webp [--text] [--scale N] [--aspect[=1:1|=4:3]] [--idle=S]\n"
    "                         [--max=S] [--max-pause=S] [--every-frame] [--run -- COMMAND ARG...]\n"
    "       pc98screen reset\n"
    "FILE - is standard output (png, dump) or standard input (load); a TEXT that starts\n"
    "with - follows --. png draws square pixels (--aspect=1:1, the default) or the 4:3\n"
    "stretch to 640 x 480 (--aspect=4:3, or --aspect alone). KEY: up, down, left, right,\n"
    "home, roll-up, roll-down, insert, delete, backspace, tab, escape, enter, stop,\n"
    "f1..f10.\n"
    "record writes a frame each time the screen shows something new, at 56.42 Hz, until\n"
    "SIGINT or SIGTERM, --idle=S seconds without a change, --max=S seconds, or the end of\n"
    "COMMAND (run on the same device, its exit code passed on); a pause longer than\n"
    "--max-pause=S (2) seconds is cut to it. Frames last 2 hundredths of a second at\n"
    "least, changes faster than that merged, every frame within a display frame of the\n"
    "machine's time; --every-frame keeps every display frame, delays of 1 hundredth among\n"
    "them, which browsers slow to a tenth of a second. OUT.webp: an animated lossless WebP,\n"
    "every change a frame in milliseconds.\n"
    "--scale=N, --code=N and --name=KEY are the same as the two-word forms.\n"
    "The device is $PC98_SCREEN, or ~/.pc98screen. -h, --help: this text; --version.\n";

constexpr ToolUsage kTool = {"pc98screen", kUsage};

[[noreturn]] void usage_error(const std::string& why) { ::usage_error(kTool, why); }

// Says what failed (names in it as shown_name shows them) and ends with code 1.
[[noreturn]] void fail(const std::string& what) {
    std::cerr << "pc98screen: " << shown_name(what) << "\n";
    std::exit(1);
}

// The visible screen in the palette registers, with the text layer in `font` when it is
// given, in the shape and scale asked for.
IndexedImage scaled_picture(const ScreenDevice& s, const GlyphFont* font, PixelShape shape, int scale) {
    IndexedImage screen = screen_picture(s, {.black_while_graphics_off = false, .text = font, .blink = {}});
    drop_unused_colours(screen);
    return shaped_picture(screen, shape, scale);
}

// Writes bytes to FILE, replaced only by a whole file, or to standard output.
Status write_output(const std::string& path, const std::string& bytes) {
    if (path != "-") return replace_file(path, bytes.data(), bytes.size());
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return std::cout ? succeeded() : failed("cannot write to standard output");
}

// Reads FILE, or standard input, up to `limit` bytes.
Status read_input(const std::string& path, size_t limit, std::string& bytes) {
    FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!in) return failed(std::strerror(errno));
    bytes.resize(limit);
    const size_t got = std::fread(bytes.data(), 1, limit, in);
    const Status read = std::ferror(in) ? failed(std::strerror(errno)) : succeeded();
    if (in != stdin) std::fclose(in);
    bytes.resize(got);
    return read;
}

std::string dump_bytes(const ScreenDevice& s) {
    std::string bytes;
    for (int p = 0; p < kPlaneCount; ++p)
        bytes.append(reinterpret_cast<const char*>(s.planes[p]), kPlaneVisibleBytes);
    bytes.append(reinterpret_cast<const char*>(s.palette), sizeof s.palette);
    return bytes;
}

void load_bytes(ScreenDevice& s, const std::string& bytes) {
    for (int p = 0; p < kPlaneCount; ++p)
        std::memcpy(s.planes[p], bytes.data() + p * kPlaneVisibleBytes, kPlaneVisibleBytes);
    std::memcpy(s.palette, bytes.data() + kPlaneCount * kPlaneVisibleBytes, sizeof s.palette);
}

// The text screen as shown, one line a row, trailing blanks cut; a control code that
// another program left in a cell shows as '?', so that the cells cannot steer the terminal.
void print_text(const TextScreen& t) {
    for (int row = 0; row < kTextRows; ++row) std::printf("%s\n", shown_name(text_row_utf8(t, row)).c_str());
}

// Ends with code 1 when what was printed on standard output could not all be written.
void check_printed() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail(std::string("standard output: ") + std::strerror(errno));
}

// The command line: the command and its operands, and the options given.
struct Request {
    std::vector<std::string> operands;  // the command first
    std::string options;                // the codes of the options given
    int scale = 1;
    PixelShape shape = PS_SQUARE;
    bool text = false;
    int code = 0;
    std::string key_name;
    int64_t idle_frames = 0, max_frames = 0, max_pause_frames = 0;
};

// The options, their codes, and whether they take a value.
const option kOptions[] = {
    {"scale", required_argument, nullptr, 's'},  {"aspect", optional_argument, nullptr, 'a'},
    {"text", no_argument, nullptr, 't'},         {"clear", no_argument, nullptr, 'l'},
    {"code", required_argument, nullptr, 'c'},   {"name", required_argument, nullptr, 'n'},
    {"idle", required_argument, nullptr, 'i'},   {"max", required_argument, nullptr, 'm'},
    {"max-pause", required_argument, nullptr, 'p'}, {"run", no_argument, nullptr, 'r'},
    {"json", no_argument, nullptr, 'j'},         {"every-frame", no_argument, nullptr, 'e'},
};

// The option's value as seconds (above 0, at most a day), in display frames (at least one).
int64_t frames_in(const OptionWalk& walk, const char* option) {
    const std::string& text = walk.value();
    double seconds = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size() || !(seconds > 0) || seconds > 86400)
        walk.usage_error(std::string(option) + " takes a number of seconds above 0 and at most 86400 (a day), not " +
                         text);
    return std::max<int64_t>(1, std::llround(seconds * kFramesPer100Seconds / 100));
}

// Reads the command line; a usage error ends the program.
Request read_request(int argc, char** argv) {
    Request r;
    OptionWalk walk(argc, argv, kTool, "", std::vector<option>(std::begin(kOptions), std::end(kOptions)));
    while (const int option = walk.next()) {
        if (option == kOperand) {
            r.operands.push_back(walk.value());
            continue;
        }
        r.options += static_cast<char>(option);
        if (option == 's') r.scale = walk.number("--scale", 1, kMaxScale);
        else if (option == 'a') r.shape = walk.value().empty() ? PS_4_3 : aspect_value(walk);  // alone: 4:3, as ever
        else if (option == 't') r.text = true;
        else if (option == 'c') r.code = walk.number("--code", 0, 255);
        else if (option == 'n') r.key_name = walk.value();
        else if (option == 'i') r.idle_frames = frames_in(walk, "--idle");
        else if (option == 'm') r.max_frames = frames_in(walk, "--max");
        else if (option == 'p') r.max_pause_frames = frames_in(walk, "--max-pause");
    }
    if (r.operands.empty()) usage_error("no command");
    return r;
}

// Refuses the options the command does not take.
void check_options(const Request& r, const std::string& allowed) {
    for (const char code : r.options) {
        if (allowed.find(code) != std::string::npos) continue;
        for (const option& o : kOptions)
            if (o.val == code) usage_error(r.operands[0] + " takes no option --" + o.name);
    }
}

int command_png(const Request& r) {
    check_options(r, "sat");
    if (r.operands.size() != 2) usage_error("png takes one FILE");
    const std::string& file = r.operands[1];
    GlyphFont font;
    if (r.text)
        if (Status loaded = load_unifont(font); !loaded.ok()) fail(loaded.error);
    const ScreenDevice& s = screen_device_read_only_or_exit();
    const Status written = write_indexed_png(file, scaled_picture(s, r.text ? &font : nullptr, r.shape, r.scale));
    if (!written.ok()) fail(file + ": " + written.error);
    return 0;
}

// The codes `key` puts in: the bytes of TEXT, the one code N, or the codes of the key named.
std::string key_codes(const Request& r) {
    const size_t given = (r.options.find('c') != std::string::npos) + (r.options.find('n') != std::string::npos);
    if (given > 1 || r.operands.size() != (given ? 1u : 2u)) usage_error("key takes TEXT, --code N or --name KEY");
    if (r.options.find('c') != std::string::npos) return std::string(1, static_cast<char>(r.code));
    if (given == 0) return r.operands[1];
    const MachineKey* key = machine_key_named(r.key_name);
    if (!key) usage_error("no key named '" + r.key_name + "' (see --help)");
    return std::string(key->codes);
}

// Puts keys in the key buffer, as typed on the keyboard.
int command_key(const Request& r) {
    check_options(r, "cn");
    const std::string codes = key_codes(r);
    ScreenDevice& s = screen_device_or_exit();
    size_t queued = 0;
    while (queued < codes.size() && key_queue_put(s.keys, static_cast<uint8_t>(codes[queued]))) ++queued;
    if (queued < codes.size())
        fail("the key buffer is full: " + std::to_string(queued) + " of " + std::to_string(codes.size()) +
             " keys put in");
    return 0;
}

// Prints the text screen, or with --clear blanks it as the console's CLS does (the
// graphics stay as they are).
int command_text(const Request& r) {
    check_options(r, "l");
    if (r.operands.size() != 1) usage_error("text takes no arguments");
    if (r.options.find('l') != std::string::npos) {
        text_screen_clear(screen_device_or_exit().text);
    } else {
        print_text(screen_device_read_only_or_exit().text);
        check_printed();
    }
    return 0;
}

// Whether the name ends in .webp, in any case.
bool ends_with_webp(const std::string& name) {
    return name.size() > 5 && strcasecmp(name.c_str() + name.size() - 5, ".webp") == 0;
}

// Records what the screen shows into OUT.gif or OUT.webp, with --run beside the command after "--".
int command_record(const Request& r) {
    check_options(r, "satimpre");
    const bool run = r.options.find('r') != std::string::npos;
    if (r.operands.size() < 2 || (!run && r.operands.size() != 2)) usage_error("record takes one OUT.gif or OUT.webp");
    if (run && r.operands.size() < 3) usage_error("--run takes a command after --");
    RecordRequest request;
    request.out = r.operands[1];
    request.options.shape = r.shape;
    request.options.scale = r.scale;
    if (r.max_pause_frames) request.options.max_pause_frames = r.max_pause_frames;
    request.options.every_frame = r.options.find('e') != std::string::npos;
    request.options.format = ends_with_webp(request.out) ? RecordFormat::kWebp : RecordFormat::kGif;
    request.idle_frames = r.idle_frames;
    request.max_frames = r.max_frames;
    if (run) request.command.assign(r.operands.begin() + 2, r.operands.end());
    GlyphFont font;
    if (r.text) {
        if (Status loaded = load_unifont(font); !loaded.ok()) fail(loaded.error);
        request.options.text = &font;
    }
    if (Status formed = screen_device_path(request.device_path); !formed.ok()) exit_on_failure(formed, 2);
    const RecordResult result = record_screen(screen_device_read_only_or_exit(), request);
    if (!result.started.ok()) {
        std::cerr << "pc98screen: cannot run " << result.started.error << "; nothing recorded\n";
        return 127;
    }
    if (!result.recorded.ok()) {
        std::cerr << "pc98screen: " << request.out << ": " << result.recorded.error << "\n";
        return 1;
    }
    if (!result.device_lost.empty()) {
        std::cerr << "pc98screen: screen device " << shown_name(request.device_path) << ": " << result.device_lost
                  << " during the recording; " << shown_name(request.out) << " holds what it showed until then\n";
        return 1;
    }
    return result.command_code;
}

int run(int argc, char** argv) {
    const Request r = read_request(argc, argv);
    const std::string& command = r.operands[0];
    const std::vector<std::string> rest(r.operands.begin() + 1, r.operands.end());
    if (command == "png") return command_png(r);
    if (command == "key") return command_key(r);
    if (command == "text") return command_text(r);
    if (command == "record") return command_record(r);
    if (command == "status") {
        check_options(r, "j");
        if (!rest.empty()) usage_error("status takes no arguments");
        const ScreenDevice& s = screen_device_read_only_or_exit();
        std::fputs((r.options.find('j') != std::string::npos ? status_json(s) : status_text(s)).c_str(), stdout);
        check_printed();
        return 0;
    }
    check_options(r, "");
    if (command == "dump" || command == "load") {
        if (rest.size() != 1) usage_error(command + " needs one FILE");
        std::string bytes;
        if (command == "dump") {
            const Status written = write_output(rest[0], dump_bytes(screen_device_read_only_or_exit()));
            if (!written.ok()) fail(rest[0] + ": " + written.error);
            return 0;
        }
        // One byte more than a dump is enough to tell that the input is too long.
        if (Status read = read_input(rest[0], kDumpBytes + 1, bytes); !read.ok()) fail(rest[0] + ": " + read.error);
        if (bytes.size() != kDumpBytes)
            fail(rest[0] + ": wrong size " +
                 (bytes.size() > kDumpBytes ? "of more than " + std::to_string(kDumpBytes)
                                            : std::to_string(bytes.size())) +
                 " bytes, expected " + std::to_string(kDumpBytes) + "; the screen is unchanged");
        load_bytes(screen_device_or_exit(), bytes);
        return 0;
    }
    if (command == "machine") {
        if (rest.size() != 1 || (rest[0] != "normal" && rest[0] != "hires")) usage_error("machine takes normal or hires");
        screen_device_or_exit().hires = rest[0] == "hires" ? 1 : 0;
        return 0;
    }
    if (command == "reset") {
        if (!rest.empty()) usage_error(command + " takes no arguments");
        screen_power_on(screen_device_or_exit());
        return 0;
    }
    usage_error("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
