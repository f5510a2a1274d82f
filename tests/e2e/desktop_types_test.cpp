// The picture files' types as the desktop sees them: file(1) with the installed magic
// fragment, and xdg-mime after the installed MIME entry went into a home of the test's
// own, both through GLib (as GNOME's and Xfce's file managers read types, content
// included) and through xdg-mime's own reader for other desktops (names first).
#include "support/desktop_home.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kPascal = "program hello;\nbegin\n  writeln('hello')\nend.\n";

std::string sample(const std::string& name) { return read_file(ZRVL_SOURCE_DIR "/samples/" + name); }

// The files a suite looks at, by name, in one directory.
struct Files {
    Files() {
        for (const char* name : {"CARD.ZRV", "MIXED.P", "TILES.P"}) write_file(dir.file(name), sample(name));
        write_file(dir.file("card.zrv"), sample("CARD.ZRV"));
        write_file(dir.file("CARD"), sample("CARD.ZRV"));
        write_file(dir.file("mixed.p"), sample("MIXED.P"));
        write_file(dir.file("hello.p"), kPascal);
        write_file(dir.file("HELLO.P"), kPascal);
        write_file(dir.file("BETA.P"), beta_header(32, 168, 16, 64) + std::string(16 * 64 * 4, '\x0f'));
        write_file(dir.file("SHOT.MAG"), tiny_mag(16, 3, "\x01\x23\x45\x67"));
        write_file(dir.file("shot.mag"), tiny_mag(16, 3, "\x01\x23\x45\x67"));
        write_file(dir.file("SHOT"), tiny_mag(16, 3, "\x01\x23\x45\x67"));
        write_file(dir.file("LEFT.ZRV"), zrv_header(0, -1, 3, 2, 8) + zrv_literals(std::string(64, 'x')));
        const std::string nhd = std::string("T98HDDIMAGE.R0", 15) + std::string(497, '\0');
        for (const char* name : {"GAME.FDI", "game.d88", "GAME.HDM", "GAME.HDI", "GAME.IMG"})
            write_file(dir.file(name), std::string(4096, '\0'));
        write_file(dir.file("GAME.NHD"), nhd);
        write_file(dir.file("DISK"), nhd);
        // Text that begins with a tag.
        write_file(dir.file("NOTES"), "beta testers: thanks to all who wrote in\n");
        write_file(dir.file("TODO"), "zrv notes\n- the long counts\n");
    }
    TempDir dir;
};

struct MagicCase {
    std::string name;
    std::string file;
    std::string says;  // file's description
};

void PrintTo(const MagicCase& c, std::ostream* os) { *os << c.name; }

class FileMagic : public testing::TestWithParam<MagicCase> {
protected:
    static void SetUpTestSuite() {
        install_ = new InstallPrefix;
        files_ = new Files;
    }
    static void TearDownTestSuite() {
        delete files_;
        delete install_;
    }
    // file -b with the installed fragment, and the machine's magic after it when `system`.
    static ProcessResult file(const std::string& name, bool system, const std::string& option = "") {
        std::string magic = install_->path("share/zrvl/zrvl.magic");
        if (system) magic += ":/usr/share/misc/magic";
        std::vector<std::string> args = {"-b", "-m", magic};
        if (!option.empty()) args.push_back(option);
        args.push_back(files_->dir.file(name));
        return run_process("/usr/bin/file", args, {.close_stdin = true});
    }
    static InstallPrefix* install_;
    static Files* files_;
};

InstallPrefix* FileMagic::install_ = nullptr;
Files* FileMagic::files_ = nullptr;

TEST_P(FileMagic, NamesThePictureFileAndItsFirstPicture) {
    for (bool system : {false, true}) {
        const ProcessResult r = file(GetParam().file, system);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, GetParam().says + "\n") << (system ? "beside the machine's magic" : "alone");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileMagic,
    testing::Values(
        MagicCase{.name = "ZRV with palette",
                  .file = "CARD.ZRV",
                  .says = "PC-9801 picture file (.ZRV/.P), first picture zrv with palette, 640 x 400 at 0,0"},
        MagicCase{.name = "P starting with a zrv picture",
                  .file = "MIXED.P",
                  .says = "PC-9801 picture file (.ZRV/.P), first picture zrv with palette, 640 x 400 at 0,0"},
        MagicCase{.name = "beta picture",
                  .file = "BETA.P",
                  .says = "PC-9801 picture file (.ZRV/.P), first picture beta, 128 x 64 at 256,168"},
        MagicCase{.name = "zrv without palette left of the screen",
                  .file = "LEFT.ZRV",
                  .says = "PC-9801 picture file (.ZRV/.P), first picture zrv, 16 x 8 at -8,3"},
        MagicCase{.name = "P of raw tiles has no signature", .file = "TILES.P", .says = "data"},
        MagicCase{.name = "MAG", .file = "SHOT.MAG", .says = "MAG picture (MAKI02), machine PC98"}),
    RowName());

TEST_F(FileMagic, GivesTheMimeTypeAndTheExtensions) {
    EXPECT_EQ(file("CARD.ZRV", true, "--mime-type").out, "image/x-zrv\n");
    EXPECT_EQ(file("BETA.P", true, "--extension").out, "zrv/p\n");
}

TEST_F(FileMagic, LeavesOtherFilesToTheMachinesMagic) {
    EXPECT_EQ(file("hello.p", true).out, "ASCII text\n");
    for (const char* text : {"NOTES", "TODO"}) {
        EXPECT_EQ(file(text, true).out, "ASCII text\n") << text;
        EXPECT_EQ(file(text, false, "--mime-type").out, "text/plain\n") << text << " with the fragment alone";
    }
    const ProcessResult shell = run_process("/usr/bin/file", {"-b", "-m",
                                                              install_->path("share/zrvl/zrvl.magic") +
                                                                  ":/usr/share/misc/magic",
                                                              "/usr/bin/file"});
    EXPECT_TRUE(shell.out.starts_with("ELF ")) << shell.out;
}

struct TypeCase {
    std::string name;
    std::string desktop;  // XDG_CURRENT_DESKTOP: GNOME reads types through GLib (gio), X-Generic by mimetype
    std::string file;
    std::string type;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class DesktopFileType : public testing::TestWithParam<TypeCase> {
protected:
    static void SetUpTestSuite() {
        desktop_ = new DesktopHome;
        files_ = new Files;
    }
    static void TearDownTestSuite() {
        delete files_;
        delete desktop_;
    }
    static DesktopHome* desktop_;
    static Files* files_;
};

DesktopHome* DesktopFileType::desktop_ = nullptr;
Files* DesktopFileType::files_ = nullptr;

TEST_P(DesktopFileType, IsTheInstalledTypeAndPascalStaysPascal) {
    const TypeCase& c = GetParam();
    const ProcessResult r = desktop_->run("/usr/bin/xdg-mime", {"query", "filetype", files_->dir.file(c.file)},
                                          {{"XDG_CURRENT_DESKTOP", c.desktop}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.type + "\n");
}

std::vector<TypeCase> type_cases() {
    std::vector<TypeCase> rows;
    for (const char* desktop : {"GNOME", "X-Generic"}) {
        const auto row = [&](const std::string& what, const std::string& file, const std::string& type) {
            rows.push_back({.name = what + " on " + desktop, .desktop = desktop, .file = file, .type = type});
        };
        row("ZRV", "CARD.ZRV", "image/x-zrv");
        row("zrv in lower case", "card.zrv", "image/x-zrv");
        row("zrv header without a name", "CARD", "image/x-zrv");
        row("P with a header", "MIXED.P", "image/x-zrv-p");
        row("P with a beta header", "BETA.P", "image/x-zrv-p");
        row("P of raw tiles by its name", "TILES.P", "image/x-zrv-p");
        row("MAG", "SHOT.MAG", "image/x-mag");
        row("mag in lower case", "shot.mag", "image/x-mag");
        row("MAG by its content without a name", "SHOT", "image/x-mag");
        row("FDI floppy image", "GAME.FDI", "application/x-pc98-floppy-image");
        row("D88 in lower case", "game.d88", "application/x-pc98-floppy-image");
        row("HDM floppy image", "GAME.HDM", "application/x-pc98-floppy-image");
        row("HDI hard disk image", "GAME.HDI", "application/x-pc98-hard-disk-image");
        row("NHD hard disk image", "GAME.NHD", "application/x-pc98-hard-disk-image");
        row("NHD header without a name", "DISK", "application/x-pc98-hard-disk-image");
        row("IMG stays the database's raw disk image", "GAME.IMG", "application/x-raw-disk-image");
        row("Pascal source", "hello.p", "text/x-pascal");
        row("picture named in lower case p is Pascal by its name", "mixed.p", "text/x-pascal");
        row("text beginning with beta is text", "NOTES", "text/plain");
        row("text beginning with zrv is text", "TODO", "text/plain");
    }
    // Where the content is read, Pascal source under a capital P stays Pascal.
    rows.push_back(
        {.name = "Pascal source named P on GNOME", .desktop = "GNOME", .file = "HELLO.P", .type = "text/x-pascal"});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Files, DesktopFileType, testing::ValuesIn(type_cases()), RowName());

}  // namespace
