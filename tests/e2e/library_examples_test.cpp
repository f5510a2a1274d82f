// The library as a program outside the tree uses it: the examples, C and C++, compiled
// against a fresh install with nothing but `pkg-config --cflags --libs zrvl` (and libpng's
// for the PNG writers), run on the samples.
#include "support/install_prefix.h"
#include "support/loader_screen.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ExampleCase {
    const char* name;
    const char* source;    // under examples/
    const char* compiler;  // cc or c++
    const char* packages;  // for pkg-config
};

// Builds an example against the install; the path of the program, or "" when it failed.
std::string build_example(const InstallPrefix& install, const ExampleCase& c) {
    const std::string program = install.dir.file(std::string(c.name) + ".out");
    const std::string command = std::string(c.compiler) + " -o '" + program + "' '" ZRVL_SOURCE_DIR "/examples/" +
                                c.source + "' $(pkg-config --cflags --libs " + c.packages + ")";
    const ProcessResult r = run_process("/bin/sh", {"-c", command},
                                        {.env = {{"PKG_CONFIG_PATH", install.path(ZRVL_INSTALL_LIBDIR "/pkgconfig")}}});
    EXPECT_EQ(r.exit_code, 0) << command << "\n" << r.out << r.err;
    return r.exit_code == 0 ? program : "";
}

// The installed library for the example to load; in a sanitized build the library needs
// the sanitizer's runtime preloaded into a program built without it.
ProcessOptions installed_library(const InstallPrefix& install) {
    ProcessOptions options{.env = {{"LD_LIBRARY_PATH", install.path(ZRVL_INSTALL_LIBDIR)}}};
    if (*ZRVL_ASAN_RUNTIME) {
        options.env["LD_PRELOAD"] = ZRVL_ASAN_RUNTIME;
        options.env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
    }
    return options;
}

class PicturesExample : public testing::TestWithParam<ExampleCase> {};

TEST_P(PicturesExample, BuildsAgainstTheInstallAndPrintsEveryPicture) {
    InstallPrefix install;
    const std::string program = build_example(install, GetParam());
    ASSERT_NE(program, "");
    const ProcessResult r = run_process(program, {ZRVL_SOURCE_DIR "/samples/MIXED.P"}, installed_library(install));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "kind 2: 640 x 400 at 0,0\nkind 3: 128 x 64 at 256,168\nkind 1: 112 x 128 at 520,272\n");
    const ProcessResult tiles = run_process(program, {ZRVL_SOURCE_DIR "/samples/TILES.P"}, installed_library(install));
    EXPECT_EQ(tiles.out, "kind 4: 112 x 128 at 0,0\nkind 4: 112 x 128 at 112,0\nkind 4: 112 x 128 at 224,0\n"
                         "kind 4: 112 x 128 at 336,0\nkind 4: 112 x 128 at 448,0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PicturesExample,
    testing::Values(ExampleCase{.name = "c", .source = "pictures.c", .compiler = "cc", .packages = "zrvl"},
                    ExampleCase{.name = "cpp", .source = "pictures.cpp", .compiler = "c++ -std=c++20", .packages = "zrvl"}),
    RowName());

class ScreenPngExample : public testing::TestWithParam<ExampleCase> {};

TEST_P(ScreenPngExample, BuildsAgainstTheInstallAndWritesTheScreenTheLoaderLeaves) {
    InstallPrefix install;
    const std::string program = build_example(install, GetParam());
    ASSERT_NE(program, "");
    for (const char* sample : {"CARD.ZRV", "TILES.P"}) {
        const std::string png = install.dir.file(std::string(sample) + ".png");
        const ProcessResult r =
            run_process(program, {ZRVL_SOURCE_DIR "/samples/" + std::string(sample), png}, installed_library(install));
        ASSERT_EQ(r.exit_code, 0) << r.err;
        RgbPicture written;
        ASSERT_TRUE(read_png_rgb(png, written)) << sample;
        const RgbPicture expected = loader_screen(ZRVL_SOURCE_DIR "/samples/" + std::string(sample));
        EXPECT_EQ(written.width, expected.width);
        EXPECT_EQ(written.height, expected.height);
        EXPECT_TRUE(written.rgb == expected.rgb) << sample;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ScreenPngExample,
    testing::Values(ExampleCase{.name = "c", .source = "screen_png.c", .compiler = "cc", .packages = "zrvl libpng"},
                    ExampleCase{.name = "cpp", .source = "screen_png.cpp", .compiler = "c++ -std=c++20",
                                .packages = "zrvl libpng"}),
    RowName());

}  // namespace
