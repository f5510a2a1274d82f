// The installed project: what an install puts under its prefix, the installed loader
// running its savers with nothing on PATH, and the manual pages as man shows them.
#include "support/install_prefix.h"
#include "support/process.h"
#include "support/row_name.h"

#include "base/version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kSamples = {"CARD.ZRV", "LANDSCAP.ZRV", "MIXED.P", "TILES.P"};

// What an install puts under its prefix: each program with its page and completion, the
// device's page, the samples, the copyright file and the changelog, the desktop's file
// types, file(1) magic, thumbnailer and GdkPixbuf module, and libzrvl with its headers,
// pkg-config file and CMake package, the Python module, and the copyright file and
// changelog of its packages.
std::vector<std::string> expected_files() {
    std::vector<std::string> files = {"share/man/man5/pc98screen.5.gz",
                                      "share/doc/zrvl/changelog.gz",
                                      "share/doc/zrvl/copyright",
                                      "share/mime/packages/zrvl.xml",
                                      "share/zrvl/zrvl.magic",
                                      "share/thumbnailers/zrvl.thumbnailer",
                                      ZRVL_PIXBUF_LOADERS "/libpixbufloader-zrv.so"};
    for (const std::string& p : installed_programs()) {
        files.push_back("bin/" + p);
        files.push_back("share/bash-completion/completions/" + p);
        files.push_back("share/man/man1/" + p + ".1.gz");
    }
    for (const std::string& s : kSamples) files.push_back("share/zrvl/samples/" + s);
    const std::string lib = ZRVL_INSTALL_LIBDIR;
    for (const char* f : {"include/zrvl/zrvl.h", "include/zrvl/zrvl.hpp", "share/doc/libzrvl1/changelog.gz",
                          "share/doc/libzrvl1/copyright", "share/doc/libzrvl-dev/changelog.gz",
                          "share/doc/libzrvl-dev/copyright", "share/doc/python3-zrvl/changelog.gz",
                          "share/doc/python3-zrvl/copyright"})
        files.push_back(f);
    for (const char* f : {"__init__.py", "__init__.pyi", "pillow.py", "py.typed", ZRVL_PYTHON_EXTENSION})
        files.push_back(std::string("lib/python3/dist-packages/zrvl/") + f);
    for (const char* f : {"libzrvl.a", "libzrvl.so", "libzrvl.so.1", "libzrvl.so." ZRVL_VERSION, "pkgconfig/zrvl.pc",
                          "cmake/zrvl/zrvlConfig.cmake", "cmake/zrvl/zrvlConfigVersion.cmake",
                          "cmake/zrvl/zrvlTargets.cmake", "cmake/zrvl/zrvlTargets-" ZRVL_BUILD_CONFIG ".cmake"})
        files.push_back(lib + "/" + f);
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Install, PutsExactlyTheProgramsSamplesManualPagesCompletionDesktopFilesAndLibrary) {
    InstallPrefix install;
    EXPECT_EQ(files_under(install.dir.path), expected_files());
    for (const std::string& s : kSamples)
        EXPECT_EQ(read_file(install.path("share/zrvl/samples/" + s)), read_file(ZRVL_SOURCE_DIR "/samples/" + s)) << s;
}

// The paragraph of a machine-readable copyright file that starts with `first`, its
// continuation lines unfolded: the leading space gone, " ." an empty line.
std::string paragraph_text(const std::string& copyright, const std::string& first) {
    std::istringstream in(copyright.substr(copyright.find("\n" + first + "\n") + first.size() + 2));
    std::string text;
    for (std::string line; std::getline(in, line) && line.starts_with(" ");)
        text += (line == " ." ? "" : line.substr(1)) + "\n";
    return text;
}

TEST(Install, TheCopyrightFileGivesTheLicenceOfLicenseInDebiansFormat) {
    InstallPrefix install;
    const std::string copyright = read_file(install.path("share/doc/zrvl/copyright"));
    EXPECT_TRUE(copyright.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    const std::string licence = read_file(ZRVL_SOURCE_DIR "/LICENSE");
    EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 the zrvl authors\nLicense: Expat\n"), std::string::npos)
        << copyright;
    EXPECT_EQ(paragraph_text(copyright, "License: Expat"), licence.substr(licence.find("Permission")));
    EXPECT_NE(copyright.find("GNU Unifont"), std::string::npos) << "the glyphs' own licence is stated";
}

// Runs a zrvl on a sample in a directory of its own, with PATH holding only an empty
// directory; the files the run leaves there.
std::vector<std::string> saved_by(const std::string& zrvl, const std::string& option, const std::string& sample,
                                  const TempDir& work) {
    TempDir empty;
    const ProcessResult r = run_process(
        zrvl, {option, sample},
        {.cwd = work.path, .env = {{"PATH", empty.path}, {"PC98_SCREEN", work.file("screen.dev")}}, .close_stdin = true});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return files_under(work.path);
}

TEST(Install, TheInstalledLoaderRunsTheSaversBesideItselfWithNothingOnPath) {
    InstallPrefix install;
    TempDir installed, built;
    const std::string card = install.path("share/zrvl/samples/CARD.ZRV");
    EXPECT_EQ(saved_by(install.path("bin/zrvl"), "-M", card, installed),
              std::vector<std::string>({"CARD.MAG", "screen.dev"}));
    EXPECT_EQ(read_file(installed.file("CARD.MAG")).substr(0, 6), "MAKI02");
    // The same MAG as the build's own loader and saver make of the same screen.
    saved_by(bin_path("zrvl"), "-M", card, built);
    EXPECT_EQ(read_file(installed.file("CARD.MAG")), read_file(built.file("CARD.MAG")));

    EXPECT_EQ(saved_by(install.path("bin/zrvl"), "-Epngdsave", install.path("share/zrvl/samples/MIXED.P"), installed),
              std::vector<std::string>({"CARD.MAG", "MIXED.PNG", "screen.dev"}));
    EXPECT_EQ(read_file(installed.file("MIXED.PNG")).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// A manual page as man shows it to a reader on a terminal of 80 columns in a locale.
ProcessResult man_page(const std::string& page, const std::string& locale) {
    const std::string section = page.substr(page.size() - 1);
    return run_process("/usr/bin/man", {"--warnings", "-l", ZRVL_BUILD_DIR "/man/man" + section + "/" + page + ".gz"},
                       {.env = {{"LANG", locale}, {"LC_ALL", locale}, {"MANWIDTH", "80"}, {"MANPAGER", "cat"}},
                        .close_stdin = true});
}

struct Page {
    std::string name;    // "zrvl.1 in C"
    std::string page;    // "zrvl.1"
    std::string locale;  // "C": an ASCII terminal; "C.UTF-8": a UTF-8 one
};

void PrintTo(const Page& p, std::ostream* os) { *os << p.name; }

std::vector<Page> pages() {
    std::vector<std::string> names = {"pc98screen.5"};
    for (const std::string& p : installed_programs()) names.push_back(p + ".1");
    std::vector<Page> rows;
    for (const char* locale : {"C", "C.UTF-8"})
        for (const std::string& name : names)
            rows.push_back({.name = name + " in " + locale, .page = name, .locale = locale});
    return rows;
}

class ManualPage : public testing::TestWithParam<Page> {};

TEST_P(ManualPage, RendersWithoutWarningsWithEverySectionAndTheLicence) {
    const std::string& page = GetParam().page;
    const std::string section = page.substr(page.size() - 1);
    const ProcessResult r = man_page(page, GetParam().locale);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const std::string name = page.substr(0, page.size() - 2);
    EXPECT_EQ(r.out.find(name + "(" + section + ")"), 0u) << r.out.substr(0, 200);
    EXPECT_NE(r.out.find("\nNAME\n       " + name + " - "), std::string::npos);
    for (const char* heading : {"SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES",
                                "SEE ALSO", "COPYRIGHT"})
        EXPECT_NE(r.out.find(std::string("\n") + heading + "\n"), std::string::npos) << heading;
    EXPECT_NE(r.out.find("zrvl " ZRVL_VERSION), std::string::npos) << "the footer names the version";
    const std::string licence = read_file(ZRVL_SOURCE_DIR "/LICENSE");
    const size_t copyright = licence.find("Copyright");
    EXPECT_NE(r.out.find(licence.substr(copyright, licence.find('\n', copyright) - copyright)), std::string::npos);
    EXPECT_NE(r.out.find("MIT licence"), std::string::npos);
    if (GetParam().locale == "C") {
        const auto non_ascii = std::find_if(r.out.begin(), r.out.end(), [](unsigned char c) { return c >= 0x80; });
        EXPECT_EQ(non_ascii, r.out.end()) << "an ASCII terminal gets ASCII: "
                                          << r.out.substr(non_ascii - r.out.begin(), 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualPage, testing::ValuesIn(pages()), RowName());

// The loader's Japanese messages, each with its English beside it: in Japanese where the
// locale has it, else in Latin letters.
struct MessageView {
    std::string name;
    std::string locale;
    std::string message;  // as the page shows it
};

void PrintTo(const MessageView& v, std::ostream* os) { *os << v.name; }

class LoaderPageMessage : public testing::TestWithParam<MessageView> {};

TEST_P(LoaderPageMessage, ShowsBesideItsEnglish) {
    const ProcessResult r = man_page("zrvl.1", GetParam().locale);
    EXPECT_NE(r.out.find("       " + GetParam().message + "\n           The file cannot be opened;"), std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(Locales, LoaderPageMessage,
                         testing::Values(MessageView{.name = "Japanese in C.UTF-8",
                                                     .locale = "C.UTF-8",
                                                     .message = "ファイルがオープンできません。"},
                                         MessageView{.name = "Latin letters in C",
                                                     .locale = "C",
                                                     .message = "Fairu ga oopun dekimasen."}),
                         RowName());

}  // namespace
