// The .RGB palette file, the registers and the closing fade, through the real zrvl.
#include "palette/palette.h"
#include "palette/presets.h"
#include "pc98/screen.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void put16(std::string& out, size_t at, int16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// A one-column, one-line zrv picture at (x0, y0) whose four plane bytes are `planes`;
// with a palette the header carries it (palette flag 2).
std::string zrv_picture(int16_t x0, int16_t y0, const std::string& planes, const Palette* palette) {
    std::string h(20, '\0');
    h.replace(0, 3, "zrv");
    put16(h, 6, palette ? 2 : 0);
    put16(h, 8, x0);
    put16(h, 10, y0);
    put16(h, 12, 1);
    put16(h, 14, 1);
    if (palette) h.append(reinterpret_cast<const char*>(palette->rgb), kPaletteBytes);
    // Command 1 count 1 with its literal, then command 1 count 3 with three literals.
    return h + "\x11" + planes[0] + "\x13" + planes.substr(1, 3);
}

std::string bytes_of(const Palette& p) { return std::string(reinterpret_cast<const char*>(p.rgb), kPaletteBytes); }

// A palette with 15 at entry 1's red and `mark` everywhere else, so palettes are told apart.
Palette marked(uint8_t mark) {
    Palette p;
    for (uint8_t& b : p.rgb) b = mark;
    p.rgb[3] = 15;
    return p;
}

Palette scaled(const Palette& p, int level) {
    Palette r;
    for (int i = 0; i < kPaletteBytes; ++i) r.rgb[i] = static_cast<uint8_t>(p.rgb[i] * level / 100);
    return r;
}

class PaletteRun : public ::testing::Test {
protected:
    void SetUp() override {
        chmod(dir.path.c_str(), 0755);
        mkdir(work.c_str(), 0755);
        mkdir(dev_dir.c_str(), 0777);
        chmod(dev_dir.c_str(), 0777);  // the device may be made by an ordinary user
    }
    // zrvl in the work directory, on the test's screen device.
    ProcessResult zrvl(const std::vector<std::string>& args, const std::string& keys = "") {
        ProcessOptions o;
        o.cwd = work;
        o.env["PC98_SCREEN"] = device;
        o.input = keys;
        return run_process(bin_path("zrvl"), args, o);
    }
    std::string screen() const { return read_file(device); }
    std::string registers() const { return screen().substr(offsetof(ScreenDevice, palette), kPaletteBytes); }
    // Byte of a plane at an offset, as the device file holds it.
    char plane_byte(int plane, int offset) const {
        return screen()[offsetof(ScreenDevice, planes) + plane * kPlaneStorageBytes + offset];
    }

    TempDir dir;
    std::string work = dir.file("work");
    std::string dev_dir = dir.file("dev");
    std::string device = dev_dir + "/screen";
};

TEST_F(PaletteRun, ThreePicturesLeaveTheThirdsPalette) {
    std::string file = zrv_picture(0, 0, "ABCD", &preset_palettes[3]) + zrv_picture(1, 0, "EFGH", &preset_palettes[4]) +
                       zrv_picture(2, 0, "IJKL", &preset_palettes[5]);
    write_file(work + "/PIC.ZRV", file);
    ProcessResult r = zrvl({"-R", "PIC.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(work + "/PIC.RGB"), bytes_of(preset_palettes[5]));
    EXPECT_EQ(registers(), bytes_of(preset_palettes[5]));
}

TEST_F(PaletteRun, WrittenInTheCurrentDirectoryForAFileFoundElsewhere) {
    std::string other = dir.file("pics");
    mkdir(other.c_str(), 0755);
    write_file(other + "/SCENE.ZRV", zrv_picture(0, 0, "ABCD", nullptr));
    ProcessResult r = zrvl({"-R", "-P4", "../pics/SCENE.ZRV"});  // a leading "/" would be an option
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(work + "/SCENE.RGB"), bytes_of(preset_palettes[4]));
    EXPECT_FALSE(file_exists(other + "/SCENE.RGB"));
}

TEST_F(PaletteRun, PaletteOffStillWritesTheFileButNotTheRegisters) {
    write_file(work + "/FIRST.ZRV", zrv_picture(0, 0, "ABCD", &preset_palettes[3]));
    ASSERT_EQ(zrvl({"FIRST.ZRV"}).exit_code, 0);
    ASSERT_EQ(registers(), bytes_of(preset_palettes[3]));

    const Palette own = marked(200);  // values above 15 reach the file as stored
    write_file(work + "/PIC.ZRV", zrv_picture(0, 0, "ABCD", &own));
    ProcessResult r = zrvl({"-P", "-R", "-V50", "PIC.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(work + "/PIC.RGB"), bytes_of(own));
    EXPECT_EQ(registers(), bytes_of(preset_palettes[3]));
}

TEST_F(PaletteRun, ToneDimsTheRegistersButNotTheFile) {
    const Palette own = marked(200);
    write_file(work + "/PIC.ZRV", zrv_picture(0, 0, "ABCD", &own));
    ProcessResult r = zrvl({"-R", "-V50", "PIC.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(work + "/PIC.RGB"), bytes_of(own));
    EXPECT_EQ(registers(), bytes_of(scaled(own, 50)));
}

TEST_F(PaletteRun, UncreatableFilePassesSilentlyAndThePictureIsShown) {
    write_file(work + "/PIC.ZRV", zrv_picture(3, 2, "ABCD", &preset_palettes[3]));
    ProcessResult quiet = zrvl({"PIC.ZRV"});  // the same run without -R gives the expected output
    ASSERT_EQ(quiet.exit_code, 0);
    std::remove(device.c_str());

    chmod(work.c_str(), 0555);
    ProcessOptions o;
    o.cwd = work;
    o.env["PC98_SCREEN"] = device;
    std::vector<std::string> args = {bin_path("zrvl"), "-R", "PIC.ZRV"};
    std::string program = args[0];
    if (geteuid() == 0) {  // root writes anywhere: run as an ordinary user
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
        program = "/usr/bin/setpriv";
    } else {
        args.erase(args.begin());
    }
    ProcessResult r = run_process(program, args, o);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, quiet.out);
    EXPECT_FALSE(file_exists(work + "/PIC.RGB"));
    EXPECT_EQ(registers(), bytes_of(preset_palettes[3]));
    const int offset = 2 * 80 + 3;
    EXPECT_EQ(std::string({plane_byte(0, offset), plane_byte(1, offset), plane_byte(2, offset), plane_byte(3, offset)}),
              "ABCD");
}

TEST_F(PaletteRun, AfterATileHeaderPicturesAndTheFadeUsePresetSix) {
    const Palette own = marked(9);
    write_file(work + "/PIC.ZRV", std::string(7168, '\x5A') + zrv_picture(40, 300, "ABCD", &own));
    ProcessResult r = zrvl({"-R", "-K50", "PIC.ZRV"}, "x");  // one key for the wait after the file
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(work + "/PIC.RGB"), bytes_of(preset_palettes[6]));
    EXPECT_EQ(registers(), bytes_of(scaled(preset_palettes[6], 55)));  // last level written on the way to 50
}

// Every way a -K run ends goes through the fade: a break, and the high-resolution
// refusal, which fades the palette that no picture has filled yet.
TEST_F(PaletteRun, TheFadeRunsAlsoAfterABreakAndTheHighResolutionRefusal) {
    const Palette own = marked(9);
    write_file(work + "/PIC.ZRV", zrv_picture(0, 0, "ABCD", &own));
    ProcessResult r = zrvl({"-K50", "PIC.ZRV"}, "\x03");
    ASSERT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(registers(), bytes_of(scaled(own, 55)));

    ProcessOptions o;
    o.env["PC98_SCREEN"] = device;
    ASSERT_EQ(run_process("pc98screen", {"machine", "hires"}, o).exit_code, 0);
    r = zrvl({"-K50", "PIC.ZRV"});
    ASSERT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(registers(), std::string(kPaletteBytes, '\0'));
}

TEST_F(PaletteRun, FadeWithoutAnyPictureEndsBlack) {
    write_file(work + "/FIRST.ZRV", zrv_picture(0, 0, "ABCD", &preset_palettes[3]));
    ASSERT_EQ(zrvl({"FIRST.ZRV"}).exit_code, 0);
    ProcessResult r = zrvl({"-K0", "NOTHERE.ZRV"}, "x");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(registers(), std::string(kPaletteBytes, '\0'));
}

}  // namespace
