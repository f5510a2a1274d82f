// The .RGB palette file, the registers and the closing fade, through the real zrvl.
#include "base/palette.h"
#include "palette/presets.h"
#include "pc98/screen.h"
#include "support/picture_bytes.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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
    ProcessResult zrvl(const std::vector<std::string>& args, const std::string& keys = "") const {
        return run_process("zrvl", args, options(keys));
    }
    ProcessOptions options(const std::string& keys = "") const {
        return {.cwd = work, .env = {{"PC98_SCREEN", device}}, .input = keys};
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
    std::string file = tiny_zrv(0, 0, "ABCD", bytes_of(preset_palettes[3])) +
                       tiny_zrv(1, 0, "EFGH", bytes_of(preset_palettes[4])) +
                       tiny_zrv(2, 0, "IJKL", bytes_of(preset_palettes[5]));
    write_file(work + "/PIC.ZRV", file);
    ProcessResult r = zrvl({"-R", "PIC.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(work + "/PIC.RGB"), bytes_of(preset_palettes[5]));
    EXPECT_EQ(registers(), bytes_of(preset_palettes[5]));
}

TEST_F(PaletteRun, WrittenInTheCurrentDirectoryForAFileFoundElsewhere) {
    std::string other = dir.file("pics");
    mkdir(other.c_str(), 0755);
    write_file(other + "/SCENE.ZRV", tiny_zrv(0, 0, "ABCD"));
    ProcessResult r = zrvl({"-R", "-P4", "../pics/SCENE.ZRV"});  // a leading "/" would be an option
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(work + "/SCENE.RGB"), bytes_of(preset_palettes[4]));
    EXPECT_FALSE(file_exists(other + "/SCENE.RGB"));
}

TEST_F(PaletteRun, PaletteOffStillWritesTheFileButNotTheRegisters) {
    write_file(work + "/FIRST.ZRV", tiny_zrv(0, 0, "ABCD", bytes_of(preset_palettes[3])));
    ASSERT_EQ(zrvl({"FIRST.ZRV"}).exit_code, 0);
    ASSERT_EQ(registers(), bytes_of(preset_palettes[3]));

    const Palette own = marked(200);  // values above 15 reach the file as stored
    write_file(work + "/PIC.ZRV", tiny_zrv(0, 0, "ABCD", bytes_of(own)));
    ProcessResult r = zrvl({"-P", "-R", "-V50", "PIC.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(work + "/PIC.RGB"), bytes_of(own));
    EXPECT_EQ(registers(), bytes_of(preset_palettes[3]));
}

TEST_F(PaletteRun, ToneDimsTheRegistersButNotTheFile) {
    const Palette own = marked(200);
    write_file(work + "/PIC.ZRV", tiny_zrv(0, 0, "ABCD", bytes_of(own)));
    ProcessResult r = zrvl({"-R", "-V50", "PIC.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(work + "/PIC.RGB"), bytes_of(own));
    EXPECT_EQ(registers(), bytes_of(scaled(own, 50)));
}

TEST_F(PaletteRun, UncreatableFilePassesSilentlyAndThePictureIsShown) {
    write_file(work + "/PIC.ZRV", tiny_zrv(3, 2, "ABCD", bytes_of(preset_palettes[3])));
    ProcessResult quiet = zrvl({"PIC.ZRV"});  // the same run without -R gives the expected output
    ASSERT_EQ(quiet.exit_code, 0);
    std::remove(device.c_str());

    chmod(work.c_str(), 0555);
    ProcessOptions o = options();
    o.unprivileged = true;  // root writes anywhere
    ProcessResult r = run_process("zrvl", {"-R", "PIC.ZRV"}, o);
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
    write_file(work + "/PIC.ZRV", std::string(7168, '\x5A') + tiny_zrv(40, 300, "ABCD", bytes_of(own)));
    ProcessResult r = zrvl({"-R", "-K50", "PIC.ZRV"}, "x");  // one key for the wait after the file
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(work + "/PIC.RGB"), bytes_of(preset_palettes[6]));
    EXPECT_EQ(registers(), bytes_of(scaled(preset_palettes[6], 55)));  // last level written on the way to 50
}

// Every way a -K run ends goes through the fade: a break, and the high-resolution
// refusal, which fades the palette that no picture has filled yet.
TEST_F(PaletteRun, TheFadeRunsAlsoAfterABreakAndTheHighResolutionRefusal) {
    const Palette own = marked(9);
    write_file(work + "/PIC.ZRV", tiny_zrv(0, 0, "ABCD", bytes_of(own)));
    ProcessResult r = zrvl({"-K50", "PIC.ZRV"}, "\x03");
    ASSERT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(registers(), bytes_of(scaled(own, 55)));

    ASSERT_EQ(run_process("pc98screen", {"machine", "hires"}, options()).exit_code, 0);
    r = zrvl({"-K50", "PIC.ZRV"});
    ASSERT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(registers(), std::string(kPaletteBytes, '\0'));
}

TEST_F(PaletteRun, FadeWithoutAnyPictureEndsBlack) {
    write_file(work + "/FIRST.ZRV", tiny_zrv(0, 0, "ABCD", bytes_of(preset_palettes[3])));
    ASSERT_EQ(zrvl({"FIRST.ZRV"}).exit_code, 0);
    ProcessResult r = zrvl({"-K0", "NOTHERE.ZRV"}, "x");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(registers(), std::string(kPaletteBytes, '\0'));
}

}  // namespace
