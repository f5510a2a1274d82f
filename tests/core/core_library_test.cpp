// The in-process library on its own: picture files decoded into a screen held in memory,
// with nothing of the host. This executable links zrvl_core and GoogleTest only; it also
// looks at what the archive and libzrvl's two libraries ask of the host and offer.
#include "core/core.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> sample(const std::string& name) {
    std::ifstream in(std::string(ZRVL_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// FNV-1a over the visible planes and the palette registers: what `pc98screen dump` writes.
uint64_t screen_digest(const ScreenDevice& s) {
    uint64_t h = 0xcbf29ce484222325;
    const auto take = [&](const uint8_t* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x100000001b3;
    };
    for (const auto& plane : s.planes) take(plane, kPlaneVisibleBytes);
    take(&s.palette[0][0], sizeof s.palette);
    return h;
}

struct SampleCase {
    const char* name;
    const char* file;
    int16_t preset;
    int16_t tone;
    int32_t pictures;
    uint64_t digest;  // of `zrvl -C [-Pn -Vn] FILE` then `pc98screen dump`, on a power-on device
};

class CoreLibrary : public testing::TestWithParam<SampleCase> {};

TEST_P(CoreLibrary, DecodesAFileIntoAScreenInMemoryAsTheLoaderShowsIt) {
    const SampleCase& c = GetParam();
    const std::vector<uint8_t> bytes = sample(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    auto screen = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    Settings settings;
    settings.clear_screen = 1;
    settings.preset_number = c.preset;
    settings.tone = c.tone;
    EXPECT_EQ(decode_picture_file(bytes.data(), bytes.size(), settings, *screen), c.pictures);
    EXPECT_EQ(screen_digest(*screen), c.digest);
    EXPECT_TRUE(screen->graphics_on);
    const IndexedImage image = screen_picture(*screen, PictureLayers{});
    EXPECT_EQ(image.width, kScreenWidth);
    EXPECT_EQ(image.height, kScreenHeight);
    EXPECT_EQ(image.colors.size(), size_t{kPaletteEntries});
}

INSTANTIATE_TEST_SUITE_P(Samples, CoreLibrary,
                         testing::Values(SampleCase{.name = "mixed", .file = "MIXED.P", .preset = 2, .tone = 100,
                                                    .pictures = 3, .digest = 0xd053675bdb941b3b},
                                         SampleCase{.name = "tiles_preset_4_tone_60", .file = "TILES.P", .preset = 4,
                                                    .tone = 60, .pictures = 5, .digest = 0xc5900a1ea376e37a}),
                         RowName());

TEST(CoreLibraryFile, ShowsPicturesOneByOneAndSaysWhetherEachWasWhole) {
    const std::vector<uint8_t> bytes = sample("MIXED.P");
    auto screen = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    PictureFile file;
    ASSERT_TRUE(picture_file_open(file, bytes.data(), bytes.size()));
    int shown = 0;
    while (picture_file_show_next(file, Settings{}, *screen)) {
        ++shown;
        EXPECT_TRUE(file.drawn.complete) << "picture " << shown;
    }
    picture_file_close(file);
    EXPECT_EQ(shown, 3);
    // A file cut inside its first picture is drawn as far as it goes, and said to be cut.
    ASSERT_TRUE(picture_file_open(file, bytes.data(), 100));
    ASSERT_TRUE(picture_file_show_next(file, Settings{}, *screen));
    EXPECT_FALSE(file.drawn.complete);
    EXPECT_FALSE(picture_file_show_next(file, Settings{}, *screen));
    picture_file_close(file);
}

// Standard output, and a device path where a device would be made: both stay untouched.
TEST(CoreLibraryFile, NeedsNoDeviceFileAndPrintsNothing) {
    char dir[] = "/tmp/zrvl-core-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string device = std::string(dir) + "/screen";
    setenv("PC98_SCREEN", device.c_str(), 1);
    const std::string out_path = std::string(dir) + "/stdout";
    std::fflush(stdout);
    const int saved = dup(1);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    const std::vector<uint8_t> bytes = sample("TILES.P");
    auto screen = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    const int32_t shown = decode_picture_file(bytes.data(), bytes.size(), Settings{}, *screen);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(out);
    EXPECT_EQ(shown, 5);
    EXPECT_NE(access(out_path.c_str(), F_OK), -1);
    std::ifstream printed(out_path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>()), "");
    EXPECT_EQ(access(device.c_str(), F_OK), -1) << "a device file was made";
    unlink(out_path.c_str());
    rmdir(dir);
    unsetenv("PC98_SCREEN");
}

// A command's output lines.
std::vector<std::string> output_lines(const std::string& command) {
    std::vector<std::string> lines;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return lines;
    char line[512];
    while (std::fgets(line, sizeof line, out)) lines.emplace_back(line, std::strcspn(line, "\n"));
    EXPECT_EQ(pclose(out), 0) << command;
    return lines;
}

struct LibraryCase {
    const char* name;
    const char* path;
};

class LibraryFile : public testing::TestWithParam<LibraryCase> {};

// The undefined symbols: none of the host's ways to end a program, print, catch signals,
// drive a terminal, open or read files, convert characters or start programs.
TEST_P(LibraryFile, AsksNothingOfTheHost) {
    const std::vector<std::string> undefined =
        output_lines(std::string("nm -u --format=just-symbols '") + GetParam().path + "'");
    ASSERT_FALSE(undefined.empty());
    const auto named = [&](const std::string& host) {
        // In the shared library a name carries the version of the C library it binds to.
        return std::count_if(undefined.begin(), undefined.end(),
                             [&](const std::string& u) { return u == host || u.starts_with(host + "@"); });
    };
    for (const char* host : {"exit", "_exit", "abort", "signal", "sigaction", "raise", "kill", "tcsetattr", "tcgetattr",
                             "isatty", "open", "open64", "openat", "fopen", "fopen64", "mmap", "mmap64", "printf",
                             "fprintf", "puts", "fputs", "fwrite", "write", "perror", "getenv", "posix_spawn", "fork",
                             "fstat", "fstat64", "stat", "read", "fread", "fclose", "fileno", "iconv_open", "iconv",
                             "iconv_close"})
        EXPECT_EQ(named(host), 0) << host;
    for (const std::string& u : undefined) EXPECT_EQ(u.find("basic_istream"), std::string::npos) << u;
    for (const std::string& u : undefined) EXPECT_EQ(u.find("basic_ifstream"), std::string::npos) << u;
}

INSTANTIATE_TEST_SUITE_P(Libraries, LibraryFile,
                         testing::Values(LibraryCase{.name = "core archive", .path = ZRVL_CORE_ARCHIVE},
                                         LibraryCase{.name = "static library", .path = ZRVL_STATIC_LIBRARY},
                                         LibraryCase{.name = "shared library", .path = ZRVL_SHARED_LIBRARY}),
                         RowName());

// What the shared library offers its callers: the API's names alone, under its version.
TEST(SharedLibrary, ExportsOnlyTheNamesOfTheApi) {
    std::vector<std::string> exported =
        output_lines("nm -D --defined-only --format=just-symbols '" ZRVL_SHARED_LIBRARY "'");
    ASSERT_FALSE(exported.empty());
    for (std::string& name : exported) {
        name.erase(std::min(name.find('@'), name.size()));  // the version the name is bound to
        EXPECT_TRUE(name.starts_with("zrvl_") || name == "ZRVL_1") << name;
    }
    EXPECT_EQ(std::count(exported.begin(), exported.end(), "zrvl_open"), 1);
}

}  // namespace
