// pc98screen: inspects and sets the virtual PC-9801 screen device.
//
//   png FILE [--scale N] [--aspect] [--text]   the visible screen as an indexed PNG
//   dump FILE / load FILE             planes 0..3 (bytes 0..31,999 each), then the 48 palette bytes
//   status                            the display state, one "key: value" a line
//   text                              the text screen's 25 rows as UTF-8
//   machine normal|hires              sets the machine kind
//   key TEXT / key --code N           puts keys in the machine's key buffer
//   reset                             back to the power-on state
// FILE "-" is standard output or input.
#include "command_line/command_line.h"
#include "host/file_replace.h"
#include "host/key_waiter.h"
#include "host/program_exit.h"
#include "host/unifont.h"
#include "pc98/screen.h"
#include "png/png_io.h"
#include "render/pixel_shape.h"
#include "render/screen_picture.h"
#include "render/text_cells.h"

#include <cerrno>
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
    "usage: pc98screen png FILE [--scale N] [--aspect] [--text]\n"
    "       pc98screen dump FILE\n"
    "       pc98screen load FILE\n"
    "       pc98screen status\n"
    "       pc98screen text\n"
    "       pc98screen machine normal|hires\n"
    "       pc98screen key TEXT | --code N\n"
    "       pc98screen reset\n"
    "FILE - is standard output (png, dump) or standard input (load); a TEXT that starts\n"
    "with - follows --. --scale=N and --code=N are the same as the two-word forms.\n"
    "The device is $PC98_SCREEN, or ~/.pc98screen. -h, --help: this text; --version.\n";

constexpr ToolUsage kTool = {"pc98screen", kUsage};

[[noreturn]] void usage_error(const std::string& why) { ::usage_error(kTool, why); }

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "pc98screen: " << what << "\n";
    std::exit(1);
}

// The visible screen in the palette registers, with the text layer in `font` when it is
// given; --aspect repeats lines to 480, --scale enlarges.
IndexedImage scaled_picture(const ScreenDevice& s, const GlyphFont* font, bool aspect, int scale) {
    IndexedImage screen = screen_picture(s, {.black_while_graphics_off = false, .text = font, .blink = {}});
    drop_unused_colours(screen);
    const int height = aspect ? kMonitorHeight : kScreenHeight;
    IndexedImage out;
    out.width = kScreenWidth * scale;
    out.height = height * scale;
    out.colors = screen.colors;
    if (aspect) set_square_pixels(out);
    else set_monitor_pixels(out);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const int line = y / scale;
        const int source = aspect ? (2 * line + 1) * kScreenHeight / (2 * kMonitorHeight) : line;
        for (int x = 0; x < out.width; ++x)
            out.pixels[static_cast<size_t>(y) * out.width + x] = screen.pixels[source * kScreenWidth + x / scale];
    }
    return out;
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

void print_status(const ScreenDevice& s) {
    auto on_off = [](uint8_t v) { return v ? "on" : "off"; };
    std::printf("machine: %s\n", s.hires ? "hires" : "normal");
    std::printf("analog_mode: %s\n", on_off(s.analog_mode));
    std::printf("mode_640x400: %s\n", on_off(s.mode_640x400));
    std::printf("graphics: %s\n", on_off(s.graphics_on));
    std::printf("text: %s\n", s.text_hidden ? "off" : "on");
    std::printf("grcg_mode: 0x%02x\n", s.grcg_mode);
    std::printf("grcg_tiles: 0x%02x 0x%02x 0x%02x 0x%02x\n", s.grcg_tile[0], s.grcg_tile[1], s.grcg_tile[2],
                s.grcg_tile[3]);
    std::printf("palette:");
    for (const auto& entry : s.palette) std::printf(" %02x%02x%02x", entry[0], entry[1], entry[2]);
    std::printf("\n");
    std::printf("function_keys: %s\n", on_off(s.text.function_keys_shown));
    std::printf("cursor: %s\n", on_off(s.text.cursor_shown));
    std::printf("cursor_position: %d,%d\n", s.text.cursor_row + 1, s.text.cursor_column + 1);
    std::printf("keys_waiting: %d\n", key_queue_count(s.keys));
    std::printf("waiting_for_key: %s\n", is_waiting_for_key(s) ? "yes" : "no");
}

// The text screen as shown, one line a row, trailing blanks cut.
void print_text(const TextScreen& t) {
    for (int row = 0; row < kTextRows; ++row) std::printf("%s\n", text_row_utf8(t, row).c_str());
}

// The command line: the command and its operands, and the options given.
struct Request {
    std::vector<std::string> operands;  // the command first
    std::string options;                // the codes of the options given
    int scale = 1;
    bool aspect = false, text = false;
    int code = 0;
};

// Reads the command line; a usage error ends the program.
Request read_request(int argc, char** argv) {
    Request r;
    OptionWalk walk(argc, argv, kTool, "",
                    {{"scale", required_argument, nullptr, 's'},
                     {"aspect", no_argument, nullptr, 'a'},
                     {"text", no_argument, nullptr, 't'},
                     {"code", required_argument, nullptr, 'c'}});
    while (const int option = walk.next()) {
        if (option == kOperand) {
            r.operands.push_back(walk.value());
            continue;
        }
        r.options += static_cast<char>(option);
        if (option == 's') r.scale = walk.number("--scale", 1, kMaxScale);
        else if (option == 'a') r.aspect = true;
        else if (option == 't') r.text = true;
        else r.code = walk.number("--code", 0, 255);
    }
    if (r.operands.empty()) usage_error("no command");
    return r;
}

// Refuses the options the command does not take.
void check_options(const Request& r, const std::string& allowed) {
    for (const char option : r.options) {
        if (allowed.find(option) != std::string::npos) continue;
        const char* name = option == 's' ? "--scale" : option == 'a' ? "--aspect" : option == 't' ? "--text" : "--code";
        usage_error(r.operands[0] + " takes no option " + name);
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
    const Status written = write_indexed_png(file, scaled_picture(s, r.text ? &font : nullptr, r.aspect, r.scale));
    if (!written.ok()) fail(file + ": " + written.error);
    return 0;
}

// Puts the bytes of TEXT, or the one code N, in the key buffer, as typed on the keyboard.
int command_key(const Request& r) {
    check_options(r, "c");
    const bool code = r.options.find('c') != std::string::npos;
    if (r.operands.size() != (code ? 1u : 2u)) usage_error("key takes TEXT or --code N");
    const std::string codes = code ? std::string(1, static_cast<char>(r.code)) : r.operands[1];
    ScreenDevice& s = screen_device_or_exit();
    size_t queued = 0;
    while (queued < codes.size() && key_queue_put(s.keys, static_cast<uint8_t>(codes[queued]))) ++queued;
    if (queued < codes.size())
        fail("the key buffer is full: " + std::to_string(queued) + " of " + std::to_string(codes.size()) +
             " keys put in");
    return 0;
}

int run(int argc, char** argv) {
    const Request r = read_request(argc, argv);
    const std::string& command = r.operands[0];
    const std::vector<std::string> rest(r.operands.begin() + 1, r.operands.end());
    if (command == "png") return command_png(r);
    if (command == "key") return command_key(r);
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
    if (command == "status" || command == "reset" || command == "text") {
        if (!rest.empty()) usage_error(command + " takes no arguments");
        if (command == "status") print_status(screen_device_read_only_or_exit());
        else if (command == "text") print_text(screen_device_read_only_or_exit().text);
        else screen_power_on(screen_device_or_exit());
        return 0;
    }
    usage_error("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
