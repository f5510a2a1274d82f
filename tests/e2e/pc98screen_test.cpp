// pc98screen end to end: dump and load layout, PNG pictures, status, machine kind, reset.
#include "pc98/screen.h"
#include "support/device_dir.h"
#include "support/json_schema.h"
#include "support/screen_dump.h"
#include "support/process.h"
#include "support/screen_pixels.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace {


// pc98screen in the device's directory, on its device; the input on a pipe, or /dev/null without.
ProcessResult pc98screen(const DeviceDir& dev, const std::vector<std::string>& args, const std::string& input = {}) {
    return dev.run("pc98screen", args, input);
}

struct DecodedPng {
    bool ok = false;
    int width = 0, height = 0, bit_depth = 0, color_type = 0;
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<std::vector<uint8_t>> rows;  // one index a byte
    int at(int x, int y) const { return rows[y][x]; }
};

struct MemoryInput {
    const std::string* bytes;
    size_t at;
};

void read_memory(png_structp png, png_bytep out, png_size_t n) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (in->at + n > in->bytes->size()) png_error(png, "truncated");
    std::memcpy(out, in->bytes->data() + in->at, n);
    in->at += n;
}

// Decodes a palette PNG with libpng, keeping the indices as they are stored.
DecodedPng decode_png(const std::string& bytes) {
    DecodedPng d;
    MemoryInput input{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        d.ok = false;
        return d;
    }
    png_set_read_fn(png, &input, read_memory);
    png_read_info(png, info);
    d.width = static_cast<int>(png_get_image_width(png, info));
    d.height = static_cast<int>(png_get_image_height(png, info));
    d.bit_depth = png_get_bit_depth(png, info);
    d.color_type = png_get_color_type(png, info);
    png_colorp colors = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colors, &count))
        for (int i = 0; i < count; ++i) d.palette.push_back({colors[i].red, colors[i].green, colors[i].blue});
    png_set_packing(png);
    png_read_update_info(png, info);
    d.rows.assign(d.height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
    for (auto& row : d.rows) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    d.ok = true;
    return d;
}

// --- dump and load ---

TEST(Pc98ScreenDump, VisiblePlanesThenPaletteRegisters) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    std::string expected;
    for (int p = 0; p < 4; ++p) {
        for (int off = 0; off < 65536; ++off) s.planes[p][off] = static_cast<uint8_t>(off * 7 + p * 31);
        expected.append(reinterpret_cast<const char*>(s.planes[p]), 32000);
    }
    for (int n = 0; n < 16; ++n) {
        palette_set_entry(s, n, static_cast<uint8_t>(n), static_cast<uint8_t>(0x20 + n), static_cast<uint8_t>(0xF0 + n));
        expected += {static_cast<char>(n), static_cast<char>(0x20 + n), static_cast<char>(0xF0 + n)};
    }
    ASSERT_EQ(expected.size(), kDumpBytes);

    const ProcessResult to_file = pc98screen(dev, {"dump", dev.dir.file("out.dump")});
    EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_EQ(read_file(dev.dir.file("out.dump")), expected);

    const ProcessResult to_stdout = pc98screen(dev, {"dump", "-"});
    EXPECT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, expected);
}

TEST(Pc98ScreenLoad, RoundTripsAndLeavesOffScreenMemory) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    s.planes[1][32000] = 0x99;
    s.planes[3][65535] = 0x42;
    std::string image(kDumpBytes, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 2654435761u) >> 13);
    write_file(dev.dir.file("in.dump"), image);

    ProcessResult load = pc98screen(dev, {"load", dev.dir.file("in.dump")});
    EXPECT_EQ(load.exit_code, 0) << load.err;
    EXPECT_EQ(s.planes[2][31999], static_cast<uint8_t>(image[2 * 32000 + 31999]));
    EXPECT_EQ(s.palette[15][2], static_cast<uint8_t>(image[kDumpBytes - 1]));
    EXPECT_EQ(s.planes[1][32000], 0x99);
    EXPECT_EQ(s.planes[3][65535], 0x42);
    EXPECT_EQ(pc98screen(dev, {"dump", "-"}).out, image);

    std::string second = image;
    second[5] ^= 0x5A;
    load = pc98screen(dev, {"load", "-"}, second);
    EXPECT_EQ(load.exit_code, 0) << load.err;
    EXPECT_EQ(pc98screen(dev, {"dump", "-"}).out, second);
}

TEST(Pc98ScreenLoad, WrongSizeIsRefusedAndDeviceUntouched) {
    for (size_t size : {size_t{1}, kDumpBytes - 1, kDumpBytes + 1, 4 * kDumpBytes}) {
        DeviceDir dev;
        ScreenDevice& s = dev.screen();
        s.planes[0][0] = 0x77;
        const std::string before = dev.bytes();
        const ProcessResult r = pc98screen(dev, {"load", "-"}, std::string(size, '\x11'));
        EXPECT_EQ(r.exit_code, 1) << "size " << size;
        const std::string told = size > kDumpBytes ? "of more than 128048" : std::to_string(size);
        EXPECT_NE(r.err.find("wrong size " + told + " bytes, expected 128048"), std::string::npos) << r.err;
        EXPECT_EQ(dev.bytes(), before) << "size " << size;
    }
}

// Reading stops one byte past a dump's size, so an endless input is refused at once.
TEST(Pc98ScreenLoad, EndlessInputIsRefusedAtOnce) {
    DeviceDir dev;
    dev.screen();
    const std::string before = dev.bytes();
    const ProcessResult r = pc98screen(dev, {"load", "/dev/zero"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("wrong size of more than 128048 bytes"), std::string::npos) << r.err;
    EXPECT_EQ(dev.bytes(), before);
}

// --- png ---

TEST(Pc98ScreenPng, IndicesAndPaletteOfTheVisibleScreen) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    auto index_at = [](int x, int y) { return ((x / 3) ^ (y * 5)) & 15; };
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) set_pixel(s, x, y, index_at(x, y));
    for (int n = 0; n < 16; ++n) palette_set_entry(s, n, static_cast<uint8_t>(n), static_cast<uint8_t>(15 - n), 7);
    palette_set_entry(s, 3, 0x13, 0xFF, 0x10);  // raw values above 15 show by their low four bits

    const ProcessResult r = pc98screen(dev, {"png", dev.dir.file("screen.png")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const DecodedPng png = decode_png(read_file(dev.dir.file("screen.png")));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 400);
    EXPECT_EQ(png.bit_depth, 4);
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 16u);
    for (int n = 0; n < 16; ++n) {
        const std::array<uint8_t, 3> want =
            n == 3 ? std::array<uint8_t, 3>{3 * 17, 255, 0}
                   : std::array<uint8_t, 3>{uint8_t(n * 17), uint8_t((15 - n) * 17), 7 * 17};
        EXPECT_EQ(png.palette[n], want) << "entry " << n;
    }
    int wrong = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) wrong += png.at(x, y) != index_at(x, y);
    EXPECT_EQ(wrong, 0);

    EXPECT_EQ(pc98screen(dev, {"png", "-"}).out, read_file(dev.dir.file("screen.png")));
}

// --aspect alone (as scripts written for the 4:3 picture have it) and --aspect=4:3 both stretch.
TEST(Pc98ScreenPng, AspectRepeatsLinesTo480AndScaleEnlarges) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    // The first nine pixels of each line spell its number in binary, index 1 for a set bit.
    for (int y = 0; y < 400; ++y)
        for (int bit = 0; bit < 9; ++bit) set_pixel(s, bit, y, (y >> bit) & 1);
    auto line_of = [](const DecodedPng& png, int row, int scale) {
        int y = 0;
        for (int bit = 0; bit < 9; ++bit) y |= png.at(bit * scale, row) << bit;
        return y;
    };

    ASSERT_EQ(pc98screen(dev, {"png", "--aspect", dev.dir.file("a.png")}).exit_code, 0);
    const DecodedPng aspect = decode_png(read_file(dev.dir.file("a.png")));
    ASSERT_TRUE(aspect.ok);
    EXPECT_EQ(aspect.width, 640);
    ASSERT_EQ(aspect.height, 480);
    EXPECT_EQ(line_of(aspect, 0, 1), 0);
    EXPECT_EQ(line_of(aspect, 479, 1), 399);
    int repeats = 0;
    for (int row = 1; row < 480; ++row) {
        const int step = line_of(aspect, row, 1) - line_of(aspect, row - 1, 1);
        ASSERT_TRUE(step == 0 || step == 1) << "row " << row;
        repeats += step == 0;
    }
    EXPECT_EQ(repeats, 80);

    ASSERT_EQ(pc98screen(dev, {"png", dev.dir.file("s.png"), "--scale", "3", "--aspect=4:3"}).exit_code, 0);
    const DecodedPng scaled = decode_png(read_file(dev.dir.file("s.png")));
    ASSERT_TRUE(scaled.ok);
    EXPECT_EQ(scaled.width, 1920);
    ASSERT_EQ(scaled.height, 1440);
    for (int row = 0; row < 1440; ++row)
        ASSERT_EQ(line_of(scaled, row, 3), line_of(aspect, row / 3, 1)) << "row " << row;
}

// --- status, machine, reset ---

TEST(Pc98ScreenStatus, ReportsStateAndMachineAndResetChangeIt) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    std::string zero_palette = "palette:";
    for (int n = 0; n < 16; ++n) zero_palette += " 000000";
    zero_palette += "\n";
    const std::string power_on =
        "machine: normal\nanalog_mode: off\nmode_640x400: off\ngraphics: off\ntext: on\n"
        "grcg_mode: 0x00\ngrcg_tiles: 0x00 0x00 0x00 0x00\n" + zero_palette +
        "function_keys: on\ncursor: on\ncursor_position: 1,1\nkeys_waiting: 0\nwaiting_for_key: no\n";
    ProcessResult r = pc98screen(dev, {"status"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, power_on);

    analog_mode_on(s);
    graphics_set_640x400(s);
    graphics_display_on(s);
    text_screen_off(s);
    grcg_set_mode(s, GC_RMW);
    for (uint8_t t : {0x00, 0xFF, 0x0F, 0xA5}) grcg_set_tile(s, t);
    palette_set_entry(s, 0, 0x0F, 0x01, 0x1A);
    palette_set_entry(s, 15, 0xFF, 0x00, 0x0C);
    ASSERT_EQ(pc98screen(dev, {"machine", "hires"}).exit_code, 0);
    r = pc98screen(dev, {"status"});
    EXPECT_EQ(r.out,
              "machine: hires\nanalog_mode: on\nmode_640x400: on\ngraphics: on\ntext: off\n"
              "grcg_mode: 0xc0\ngrcg_tiles: 0x00 0xff 0x0f 0xa5\n"
              "palette: 0f011a 000000 000000 000000 000000 000000 000000 000000 000000 000000 000000 000000 "
              "000000 000000 000000 ff000c\n"
              "function_keys: on\ncursor: on\ncursor_position: 1,1\nkeys_waiting: 0\nwaiting_for_key: no\n");

    // The same state for scripts, in the schema the manual page gives.
    s.text.cursor_row = 3, s.text.cursor_column = 79;
    ASSERT_TRUE(key_queue_put(s.keys, 'a'));
    r = pc98screen(dev, {"status", "--json"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(follows_schema(r.out, man_page_schema("pc98screen.1")));
    const nlohmann::json status = nlohmann::json::parse(r.out);
    EXPECT_EQ(status["machine"], "hires");
    EXPECT_EQ(status["analog_mode"], true);
    EXPECT_EQ(status["text"], false);
    EXPECT_EQ(status["grcg_mode"], 0xC0);
    EXPECT_EQ(status["grcg_tiles"], nlohmann::json({0x00, 0xFF, 0x0F, 0xA5}));
    EXPECT_EQ(status["palette"][0], "0f011a");
    EXPECT_EQ(status["palette"][15], "ff000c");
    EXPECT_EQ(status["cursor_position"], nlohmann::json({{"row", 4}, {"column", 80}}));
    EXPECT_EQ(status["keys_waiting"], 1);
    EXPECT_EQ(status["waiting_for_key"], false);
    key_queue_flush(s.keys);
    s.text.cursor_row = 0, s.text.cursor_column = 0;

    ASSERT_EQ(pc98screen(dev, {"machine", "normal"}).exit_code, 0);
    EXPECT_FALSE(is_hires_machine(s));
    s.planes[2][100] = 0x55;
    ASSERT_EQ(pc98screen(dev, {"reset"}).exit_code, 0);
    EXPECT_EQ(pc98screen(dev, {"status"}).out, power_on);
    EXPECT_EQ(s.planes[2][100], 0);
}

// Fields that another program wrote out of their bounds are held to them, in the lines and
// in the document, which still follows its schema.
TEST(Pc98ScreenStatus, HoldsAHostileDevicesFieldsToTheirBounds) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    s.text.cursor_row = 255, s.text.cursor_column = 255;
    s.analog_mode = s.graphics_on = s.text.cursor_shown = s.text.function_keys_shown = 0xC3;
    s.keys.taken = 5, s.keys.claimed = 2;  // more taken than ever claimed
    const ProcessResult text = pc98screen(dev, {"status"});
    EXPECT_NE(text.out.find("cursor_position: 25,80\nkeys_waiting: 16\n"), std::string::npos) << text.out;
    const ProcessResult r = pc98screen(dev, {"status", "--json"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(follows_schema(r.out, man_page_schema("pc98screen.1")));
    EXPECT_EQ(nlohmann::json::parse(r.out)["cursor_position"], nlohmann::json({{"row", 25}, {"column", 80}}));
}

// --- refusals ---

// A number of seconds out of range is refused with the range it must lie in.
TEST(Pc98ScreenRecordOptions, SecondsOutOfRangeNameTheRange) {
    DeviceDir dev;
    for (const std::string option : {"--max=1e300", "--idle=0", "--max-pause=86400.5", "--max=soon"}) {
        const ProcessResult r = pc98screen(dev, {"record", "a.gif", option});
        EXPECT_EQ(r.exit_code, 2) << option;
        const std::string name = option.substr(0, option.find('=')), value = option.substr(option.find('=') + 1);
        EXPECT_NE(r.err.find("pc98screen: " + name + " takes a number of seconds above 0 and at most 86400 (a day), not " +
                             value + "\n"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_FALSE(file_exists(dev.dir.file("a.gif")));
}

TEST(Pc98ScreenDevice, ForeignFileRefusedWithExitTwoAndUntouched) {
    const std::vector<std::vector<std::string>> commands = {
        {"status"}, {"reset"}, {"machine", "hires"}, {"dump", "-"}, {"png", "-"}};
    TempDir dir;
    const std::string path = dir.file("not-a-screen");
    const std::string foreign = "precious user data\n";
    write_file(path, foreign);
    const std::string expected_err =
        "pc98screen: screen device " + path + ": not a screen device (wrong size 19 bytes, expected " +
        std::to_string(sizeof(ScreenDevice)) + ")\n";
    for (const auto& args : commands) {
        const ProcessResult r = run_process("pc98screen", args, {.env = {{"PC98_SCREEN", path}}, .close_stdin = true});
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_EQ(r.err, expected_err) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(read_file(path), foreign) << args[0];
    }
}

TEST(Pc98ScreenUsage, BadArgumentsExitOneWithoutTouchingTheDevice) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"png"},
        {"png", "a.png", "--scale"},
        {"png", "a.png", "--scale", "0"},
        {"png", "a.png", "--scale", "2x"},
        {"png", "a.png", "b.png"},
        {"png", "a.png", "--wide"},
        {"png", "a.png", "--aspect=16:9"},
        {"png", "a.png", "--aspect=4:3", "--code=3"},
        {"text", "--clear", "now"},
        {"text", "--code=1"},
        {"key", "--name", "hyper"},
        {"key", "--name", "up", "--code", "3"},
        {"key", "--name", "up", "x"},
        {"dump"},
        {"load", "a", "b"},
        {"machine"},
        {"machine", "laptop"},
        {"status", "now"},
        {"reset", "all"},
    };
    TempDir dir;
    const std::string path = dir.file("screen");
    for (const auto& args : cases) {
        const ProcessResult r = run_process("pc98screen", args, {.env = {{"PC98_SCREEN", path}}, .close_stdin = true});
        const std::string shown = args.empty() ? "(none)" : args[0] + " ...";
        EXPECT_EQ(r.exit_code, 2) << shown;
        EXPECT_NE(r.err.find("usage: pc98screen"), std::string::npos) << shown;
        EXPECT_FALSE(file_exists(path)) << shown;
        EXPECT_FALSE(file_exists(dir.file("a.png"))) << shown;
    }
}

}  // namespace
