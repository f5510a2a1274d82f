// zrvthumb as the file managers run it: the screen `zrvl -C FILE` leaves, made smaller
// with its square pixels kept square, written as a PNG with nothing printed and no device
// touched; bad input refused with one line and exit code 1; and the installed
// thumbnailer file running it as a file manager does.
#include "support/install_prefix.h"
#include "support/loader_screen.h"
#include "support/picture_bytes.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string sample(const std::string& name) { return ZRVL_SOURCE_DIR "/samples/" + name; }

// `count` zrv pictures of `side` columns by `side` lines, each filled to the foot of every
// column in a byte.
std::string tall_pictures(int count, int side) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += zrv_header(0, 0, 0, side, side) + std::string(side * 4, '\xf1');
    return bytes;
}

std::string repeated(const std::string& bytes, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += bytes;
    return all;
}

// A zrvthumb run with a screen device path that must stay untouched.
struct Thumb {
    ProcessResult run(const std::vector<std::string>& args) const {
        return run_process("zrvthumb", args, {.env = {{"PC98_SCREEN", dir.file("screen.dev")}}, .close_stdin = true});
    }
    // Runs it on `input` into out.png and reads the thumbnail, which must be written silently.
    RgbPicture thumbnail(const std::string& input, const std::vector<std::string>& options = {}) const {
        std::vector<std::string> args = options;
        args.insert(args.end(), {input, dir.file("out.png")});
        const ProcessResult r = run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "") << "nothing is printed on success";
        EXPECT_FALSE(file_exists(dir.file("screen.dev"))) << "no device is made";
        RgbPicture picture;
        EXPECT_TRUE(read_png_rgb(dir.file("out.png"), picture));
        return picture;
    }
    TempDir dir;
};

class ZrvthumbSample : public testing::TestWithParam<std::string> {};

TEST_P(ZrvthumbSample, AtFullSizeIsTheScreenTheLoaderLeavesWithSquarePixels) {
    Thumb thumb;
    const RgbPicture screen = loader_screen(sample(GetParam()));
    const RgbPicture full = thumb.thumbnail(sample(GetParam()), {"-s", "640"});
    ASSERT_EQ(full.width, 640);
    ASSERT_EQ(full.height, 400);
    EXPECT_TRUE(full.rgb == screen.rgb);
    const PngChunks chunks = read_png_chunks(thumb.dir.file("out.png"));
    ASSERT_TRUE(chunks.pixels_per_unit.has_value());
    EXPECT_EQ((*chunks.pixels_per_unit)[0], (*chunks.pixels_per_unit)[1]) << "square pixels";
}

TEST_P(ZrvthumbSample, AtHalfSizeEachPixelIsTheMeanOfFour) {
    Thumb thumb;
    const RgbPicture screen = loader_screen(sample(GetParam()));
    const RgbPicture half = thumb.thumbnail(sample(GetParam()), {"--size=320"});
    ASSERT_EQ(half.width, 320);
    ASSERT_EQ(half.height, 200);
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c) {
                const int sum = screen.at(2 * x, 2 * y)[c] + screen.at(2 * x + 1, 2 * y)[c] +
                                screen.at(2 * x, 2 * y + 1)[c] + screen.at(2 * x + 1, 2 * y + 1)[c];
                wrong += half.at(x, y)[c] != (sum + 2) / 4;
            }
    EXPECT_EQ(wrong, 0);
}

TEST_P(ZrvthumbSample, ByDefaultIs256By160WithEachPixelBetweenThoseUnderIt) {
    Thumb thumb;
    const RgbPicture screen = loader_screen(sample(GetParam()));
    const RgbPicture small = thumb.thumbnail(sample(GetParam()));
    ASSERT_EQ(small.width, 256);
    ASSERT_EQ(small.height, 160);
    // Each thumbnail pixel covers 2.5 x 2.5 screen pixels, partly or wholly.
    int outside = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c) {
                int low = 255, high = 0;
                for (int sy = y * 400 / 160; sy < ((y + 1) * 400 + 159) / 160; ++sy)
                    for (int sx = x * 640 / 256; sx < ((x + 1) * 640 + 255) / 256; ++sx) {
                        low = std::min<int>(low, screen.at(sx, sy)[c]);
                        high = std::max<int>(high, screen.at(sx, sy)[c]);
                    }
                outside += small.at(x, y)[c] < low || small.at(x, y)[c] > high;
            }
    EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, ZrvthumbSample, testing::Values("CARD.ZRV", "LANDSCAP.ZRV", "MIXED.P", "TILES.P"),
                         [](const testing::TestParamInfo<std::string>& p) { return test_name_of(p.param); });

struct SizeCase {
    std::string name;
    std::string size;
    int width, height;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ZrvthumbSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ZrvthumbSize, KeepsTheScreensSixteenByTen) {
    Thumb thumb;
    const RgbPicture picture = thumb.thumbnail(sample("CARD.ZRV"), {"-s", GetParam().size});
    EXPECT_EQ(picture.width, GetParam().width);
    EXPECT_EQ(picture.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ZrvthumbSize,
    testing::Values(SizeCase{.name = "normal", .size = "128", .width = 128, .height = 80},
                    SizeCase{.name = "a half line rounds up", .size = "100", .width = 100, .height = 63},
                    SizeCase{.name = "one pixel", .size = "1", .width = 1, .height = 1},
                    SizeCase{.name = "the short side at least one", .size = "2", .width = 2, .height = 1},
                    SizeCase{.name = "never larger than the screen", .size = "1024", .width = 640, .height = 400},
                    SizeCase{.name = "the largest size", .size = "4096", .width = 640, .height = 400}),
    RowName());

struct RefusalCase {
    std::string name;
    std::string input{};  // the input's bytes, written to in.ZRV
    std::string kind{};   // "" a file of `input`; "missing", "directory", "fifo", "huge" (64 MiB + 1, sparse)
    std::string reason;   // what the line says after "zrvthumb: PATH: "
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ZrvthumbRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ZrvthumbRefusal, SaysWhyInOneLineAndWritesNothing) {
    const RefusalCase& c = GetParam();
    Thumb thumb;
    const std::string input = thumb.dir.file("in.ZRV");
    if (c.kind == "") write_file(input, c.input);
    if (c.kind == "directory") {
        ASSERT_EQ(mkdir(input.c_str(), 0755), 0);
    }
    if (c.kind == "fifo") {
        ASSERT_EQ(mkfifo(input.c_str(), 0644), 0);
    }
    if (c.kind == "huge") {
        write_file(input, "zrv");
        ASSERT_EQ(truncate(input.c_str(), (off_t{64} << 20) + 1), 0);
    }
    const ProcessResult r = thumb.run({input, thumb.dir.file("out.png")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "zrvthumb: " + input + ": " + c.reason + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(file_exists(thumb.dir.file("out.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ZrvthumbRefusal,
    testing::Values(
        RefusalCase{.name = "missing", .kind = "missing", .reason = "No such file or directory"},
        RefusalCase{.name = "directory", .kind = "directory", .reason = "a directory"},
        RefusalCase{.name = "named pipe, without waiting for a writer", .kind = "fifo", .reason = "not a regular file"},
        RefusalCase{.name = "empty", .reason = "empty file"},
        RefusalCase{.name = "larger than 64 MiB",
                    .kind = "huge",
                    .reason = "larger than 64 MiB, the most the desktop's programs read"},
        RefusalCase{.name = "neither a header nor a whole tile",
                    .input = std::string(7167, '\x5a'),
                    .reason = "no picture: neither a header nor a whole raw tile at its start"},
        RefusalCase{.name = "a tag cut short",
                    .input = "be",
                    .reason = "no picture: neither a header nor a whole raw tile at its start"},
        RefusalCase{.name = "a tag alone",
                    .input = "zrv",
                    .reason = "no whole picture: the file ends within its first"},
        RefusalCase{.name = "a header cut short",
                    .input = beta_header(0, 0, 80, 400).substr(0, 20),
                    .reason = "no whole picture: the file ends within its first"},
        RefusalCase{.name = "a body cut short",
                    .input = zrv_header(0, 0, 0, 80, 400) + std::string("\x00\x01", 2),
                    .reason = "no whole picture: the file ends within its first"},
        // A picture of 32,767 columns by 32,767 lines, filled to the foot a byte a column.
        RefusalCase{.name = "a picture beyond 2,048 screens",
                    .input = zrv_header(0, 0, 0, 32767, 32767) + std::string(4, '\xf1'),
                    .reason = "its pictures cover more than 2048 screens"},
        // Two of 8,000 columns by 8,000 lines, each within the bound, together beyond it.
        RefusalCase{.name = "pictures beyond 2,048 screens together",
                    .input = tall_pictures(2, 8000),
                    .reason = "its pictures cover more than 2048 screens"},
        // Pictures of no height still write a byte a plane in each column: 2,031 of 32,000
        // columns are within the bound, one more is beyond it.
        RefusalCase{.name = "pictures of no height beyond 2,048 screens together",
                    .input = flat_zrv_pictures(2032),
                    .reason = "its pictures cover more than 2048 screens"},
        // One whose last column is within a long command of column 32,767: each command
        // steps past it and the walk comes round again, as long as the bytes last.
        RefusalCase{.name = "a picture that comes round the 16-bit edge",
                    .input = zrv_header(0, 32700, 0, 67, 0) + repeated("\x30\x01\xff", 30000),
                    .reason = "its pictures cover more than 2048 screens"}),
    RowName());

TEST(Zrvthumb, SaysWhyAnOutputCannotBeWritten) {
    Thumb thumb;
    const std::string output = thumb.dir.file("no/such/dir/out.png");
    const ProcessResult r = thumb.run({sample("CARD.ZRV"), output});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.err.starts_with("zrvthumb: " + output + ": ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(Zrvthumb, TakesItsPicturesFromAFileThatIsAllWithinTheBounds) {
    Thumb thumb;
    for (const std::string& bytes : {tall_pictures(1, 8000), flat_zrv_pictures(2031)}) {
        write_file(thumb.dir.file("in.ZRV"), bytes);
        EXPECT_EQ(thumb.thumbnail(thumb.dir.file("in.ZRV")).width, 256);
    }
}

struct UsageCase {
    std::string name;
    std::vector<std::string> args;
    std::string why;  // the first line on standard error
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class ZrvthumbUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(ZrvthumbUsage, IsAUsageError) {
    Thumb thumb;
    const ProcessResult r = thumb.run(GetParam().args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.starts_with("zrvthumb: " + GetParam().why + "\nusage: zrvthumb [-s SIZE] INPUT OUTPUT\n"))
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ZrvthumbUsage,
    testing::Values(UsageCase{.name = "no files", .args = {}, .why = "INPUT and OUTPUT are needed"},
                    UsageCase{.name = "no output", .args = {"A.ZRV"}, .why = "INPUT and OUTPUT are needed"},
                    UsageCase{.name = "three files", .args = {"A.ZRV", "a.png", "b.png"}, .why = "too many files"},
                    UsageCase{.name = "size 0", .args = {"-s", "0", "A.ZRV", "a.png"},
                              .why = "--size takes a number from 1 to 4096"},
                    UsageCase{.name = "size not a number", .args = {"--size=big", "A.ZRV", "a.png"},
                              .why = "--size takes a number from 1 to 4096"}),
    RowName());

// The installed thumbnailer file, run as GNOME's and Xfce's thumbnailers run it: %s the
// size, %i the input's path, %o the output.
TEST(ZrvlThumbnailer, RunsTheInstalledZrvthumbForBothTypes) {
    InstallPrefix install;
    std::istringstream entry(read_file(install.path("share/thumbnailers/zrvl.thumbnailer")));
    std::string line, try_exec, exec, types;
    std::getline(entry, line);
    EXPECT_EQ(line, "[Thumbnailer Entry]");
    while (std::getline(entry, line)) {
        if (line.starts_with("TryExec=")) try_exec = line.substr(8);
        if (line.starts_with("Exec=")) exec = line.substr(5);
        if (line.starts_with("MimeType=")) types = line.substr(9);
    }
    EXPECT_EQ(try_exec, install.path("bin/zrvthumb"));
    EXPECT_EQ(types, "image/x-zrv;image/x-zrv-p;image/x-mag;");

    Thumb thumb;
    std::vector<std::string> words;
    std::istringstream split(exec);
    for (std::string word; split >> word;)
        words.push_back(word == "%s" ? "128" : word == "%i" ? sample("MIXED.P") : word == "%o" ? thumb.dir.file("t.png")
                                                                                                : word);
    ASSERT_FALSE(words.empty());
    const std::string program = words.front();
    words.erase(words.begin());
    const ProcessResult r = run_process(program, words, {.close_stdin = true});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    RgbPicture made, expected;
    ASSERT_TRUE(read_png_rgb(thumb.dir.file("t.png"), made));
    expected = thumb.thumbnail(sample("MIXED.P"), {"-s", "128"});
    EXPECT_EQ(made.width, 128);
    EXPECT_TRUE(made.rgb == expected.rgb);
}

}  // namespace
