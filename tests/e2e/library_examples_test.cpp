// The library as a program outside the tree uses it: the examples, C and C++, compiled
// against a fresh install with nothing but `pkg-config --cflags --libs zrvl` (and libpng's
// for the PNG writers), run on the samples; and a CMake project that finds the install's
// package.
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

// A CMake project of the caller's own: find_package(zrvl) in the install prefix, the C
// example linked to the shared library and to the static one, each printing the pictures.
// (In a sanitized build the static library's objects need the sanitizers' runtimes linked.)
TEST(CmakePackage, FindsTheInstallAndLinksBothLibrariesIntoACProgram) {
    InstallPrefix install;
    TempDir project;
    write_file(project.file("CMakeLists.txt"),
               "cmake_minimum_required(VERSION 3.25)\n"
               "project(caller LANGUAGES C CXX)\n"
               "find_package(zrvl 1 REQUIRED)\n" +
               std::string(*ZRVL_SANITIZERS ? "add_link_options(-fsanitize=" ZRVL_SANITIZERS ")\n" : "") +
               "add_executable(shared " ZRVL_SOURCE_DIR "/examples/pictures.c)\n"
               "target_link_libraries(shared PRIVATE zrvl::zrvl)\n"
               "add_executable(static " ZRVL_SOURCE_DIR "/examples/pictures.c)\n"
               "target_link_libraries(static PRIVATE zrvl::zrvl_static)\n");
    const std::string build = project.file("build");
    const ProcessResult configured = run_process(ZRVL_CMAKE, {"-S", project.path, "-B", build,
                                                              "-DCMAKE_PREFIX_PATH=" + install.dir.path});
    ASSERT_EQ(configured.exit_code, 0) << configured.out << configured.err;
    const ProcessResult built = run_process(ZRVL_CMAKE, {"--build", build});
    ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
    for (const char* program : {"shared", "static"}) {
        const ProcessResult r =
            run_process(build + "/" + program, {ZRVL_SOURCE_DIR "/samples/CARD.ZRV"}, installed_library(install));
        EXPECT_EQ(r.exit_code, 0) << program << ": " << r.err;
        EXPECT_EQ(r.out, "kind 2: 640 x 400 at 0,0\n") << program;
    }
    const ProcessResult needed = run_process("/usr/bin/readelf", {"--dynamic", build + "/static"});
    EXPECT_EQ(needed.out.find("libzrvl"), std::string::npos) << "the static one needs no libzrvl.so";
}

}  // namespace
