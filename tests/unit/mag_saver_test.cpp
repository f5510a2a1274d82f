// run_mag_saver: the two arguments the saver gets, how it is found and started, and
// the palette file removed after it.
#include "cli/mag_save.h"
#include "cli/run_file.h"

#include "support/capture.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A saver script that records its argument count and arguments, one a line, and the
// signal masks it started with.
struct FakeSaver {
    explicit FakeSaver(const std::string& name = "saver") : script(dir.file(name)) {
        // The masks are read first, by the shell itself, as the saver's process began.
        write_script(script, "while read -r key value; do case $key in SigBlk:|SigIgn:) printf '%s\\t%s\\n' "
                            "\"$key\" \"$value\";; esac; done < /proc/self/status > '" + dir.file("signals.txt") + "'\n"
                            "printf '%s\\n' \"$#\" \"$@\" > '" + args_file() + "'\n"
                            "printf 'saver output\\n'\n");
    }
    std::string args_file() const { return dir.file("args.txt"); }
    bool ran() const { return file_exists(args_file()); }
    std::vector<std::string> lines(const std::string& file) const {
        std::vector<std::string> out;
        std::istringstream in(read_file(dir.file(file)));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    TempDir dir;
    std::string script;
};

// The settings of -E with the saver's name.
void set_saver(Settings& settings, const std::string& name) {
    settings.mag_save = settings.write_palette_file = 1;
    std::snprintf(settings.saver_name, sizeof settings.saver_name, "%s", name.c_str());
}

// The last picture's placement, and a palette file in the directory to be removed.
struct Placed {
    Picture picture;
    RunFile file;
};
Placed placed(const TempDir& dir, int16_t x0, int16_t y0, int16_t width, int16_t height) {
    Placed p;
    p.picture.x0 = x0, p.picture.y0 = y0, p.picture.width = width, p.picture.height = height;
    std::snprintf(p.file.rgb_path, sizeof p.file.rgb_path, "%s", dir.file("PIC.RGB").c_str());
    write_file(p.file.rgb_path, std::string(48, '\x07'));
    return p;
}

struct ArgumentCase {
    const char* name;
    int16_t x0, y0, width, height;
    const char* path;      // the picture file as the driver opened it
    const char* area;      // the saver's first argument
    const char* mag_name;  // and its second
};

const ArgumentCase kArguments[] = {
    {.name = "full screen", .x0 = 0, .y0 = 0, .width = 80, .height = 400, .path = "PIC1.ZRV",
     .area = "-s0,0,639,399", .mag_name = "PIC1.MAG"},
    {.name = "raw tile", .x0 = 0, .y0 = 0, .width = 14, .height = 128, .path = "TILES.P",
     .area = "-s0,0,111,127", .mag_name = "TILES.MAG"},
    {.name = "failed first load", .x0 = -14, .y0 = 0, .width = 0, .height = 0, .path = "BROKEN.ZRV",
     .area = "-s-112,0,-113,-1", .mag_name = "BROKEN.MAG"},
    {.name = "placement off the top left", .x0 = -3, .y0 = -20, .width = 5, .height = 10, .path = "A.ZRV",
     .area = "-s-24,-20,15,-11", .mag_name = "A.MAG"},
    {.name = "numbers wrap at 16 bits", .x0 = 5000, .y0 = 32000, .width = 0, .height = 1000, .path = "W.ZRV",
     .area = "-s-25536,32000,-25537,-32537", .mag_name = "W.MAG"},
    {.name = "lower-case host name", .x0 = 1, .y0 = 2, .width = 3, .height = 4, .path = "pic2.zrv",
     .area = "-s8,2,31,5", .mag_name = "PIC2.MAG"},
    {.name = "another directory", .x0 = 0, .y0 = 0, .width = 80, .height = 400, .path = "../pics.d/Sub/pic3.P",
     .area = "-s0,0,639,399", .mag_name = "PIC3.MAG"},
    {.name = "several dots", .x0 = 0, .y0 = 0, .width = 80, .height = 400, .path = "dir/a.b.zrv",
     .area = "-s0,0,639,399", .mag_name = "A.B.MAG"},
    {.name = "no extension, dot in the directory", .x0 = 0, .y0 = 0, .width = 80, .height = 400,
     .path = "dir.x/NAME", .area = "-s0,0,639,399", .mag_name = "NAME.MAG"},
    {.name = "shell metacharacters", .x0 = 0, .y0 = 0, .width = 80, .height = 400,
     .path = "it's a \"pic\"; $(rm -rf x) `ls` & *.zrv", .area = "-s0,0,639,399",
     .mag_name = "IT'S A \"PIC\"; $(RM -RF X) `LS` & *.MAG"},
};

class SaverArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(SaverArguments, SaverGetsTheAreaAndTheMagNameAsTwoArgumentsThenThePaletteFileGoes) {
    const ArgumentCase& c = GetParam();
    FakeSaver saver;
    Settings settings;
    set_saver(settings, saver.script);
    Placed state = placed(saver.dir, c.x0, c.y0, c.width, c.height);
    run_mag_saver(settings, state.picture, state.file, c.path);
    // The saver has finished by the time run_mag_saver returns.
    ASSERT_TRUE(saver.ran());
    EXPECT_EQ(saver.lines("args.txt"), std::vector<std::string>({"2", c.area, c.mag_name}));
    EXPECT_FALSE(file_exists(state.file.rgb_path));
}

INSTANTIATE_TEST_SUITE_P(Placements, SaverArguments, testing::ValuesIn(kArguments), RowName());

TEST(MagSaver, ABareNameIsLookedForOnPath) {
    FakeSaver saver("mysaver");
    ScopedEnv path("PATH", saver.dir.path + ":/usr/bin:/bin");
    Settings settings;
    set_saver(settings, "mysaver");
    Placed state = placed(saver.dir, 0, 0, 14, 128);
    run_mag_saver(settings, state.picture, state.file, "PIC.ZRV");
    ASSERT_TRUE(saver.ran());
    EXPECT_EQ(saver.lines("args.txt"), std::vector<std::string>({"2", "-s0,0,111,127", "PIC.MAG"}));
    EXPECT_FALSE(file_exists(state.file.rgb_path));
}

TEST(MagSaver, ASaverThatCannotStartIsPassedOverAndThePaletteFileStillGoes) {
    FakeSaver saver;
    // An empty name runs nothing: the area option on PATH would, if read as a command.
    const std::string touch = "touch '" + saver.dir.file("ran") + "'\n";
    write_script(saver.dir.file("-s0,0,639,399"), touch);
    write_script(saver.dir.file("not-executable"), touch);
    chmod(saver.dir.file("not-executable").c_str(), 0644);
    ScopedEnv path("PATH", saver.dir.path);
    for (std::string name : {std::string(""), std::string("no-such-saver"), saver.dir.file("missing/saver"),
                             saver.dir.file("not-executable"), saver.dir.path}) {
        SCOPED_TRACE(name);
        Settings settings;
        set_saver(settings, name);
        Placed state = placed(saver.dir, 0, 0, 80, 400);
        run_mag_saver(settings, state.picture, state.file, "PIC.ZRV");
        EXPECT_FALSE(file_exists(state.file.rgb_path));
    }
    EXPECT_FALSE(saver.ran());
    EXPECT_FALSE(file_exists(saver.dir.file("ran")));
}

TEST(MagSaver, AMissingPaletteFileIsNoMatter) {
    FakeSaver saver;
    Settings settings;
    set_saver(settings, saver.script);
    Placed state = placed(saver.dir, 0, 0, 80, 400);
    std::remove(state.file.rgb_path);
    run_mag_saver(settings, state.picture, state.file, "PIC.ZRV");
    EXPECT_TRUE(saver.ran());
}

// Bit n - 1 of a /proc status mask line ("SigIgn:\t0000000000000002") is signal n.
bool mask_has(const std::string& line, int signal_number) {
    const unsigned long long mask = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
    return mask >> (signal_number - 1) & 1;
}

TEST(MagSaver, TheSaverStartsWithDefaultSignalsAndNoneBlocked) {
    FakeSaver saver;
    Settings settings;
    set_saver(settings, saver.script);
    Placed state = placed(saver.dir, 0, 0, 80, 400);
    // As in a picture run: Ctrl+C ignored; and a few signals blocked for good measure.
    auto old_int = std::signal(SIGINT, SIG_IGN), old_hup = std::signal(SIGHUP, SIG_IGN);
    sigset_t block, old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGUSR1);
    sigprocmask(SIG_BLOCK, &block, &old_mask);
    run_mag_saver(settings, state.picture, state.file, "PIC.ZRV");
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    std::signal(SIGINT, old_int);
    std::signal(SIGHUP, old_hup);

    const std::vector<std::string> masks = saver.lines("signals.txt");
    ASSERT_EQ(masks.size(), 2u);
    for (const std::string& line : masks) {
        SCOPED_TRACE(line);
        for (int n : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) EXPECT_FALSE(mask_has(line, n)) << "signal " << n;
    }
}

TEST(MagSaver, WhatWasWrittenBeforeComesBeforeTheSaversOutput) {
    FakeSaver saver;
    Settings settings;
    set_saver(settings, saver.script);
    Placed state = placed(saver.dir, 0, 0, 80, 400);
    // Standard output goes to a file for the call; a text without a newline stays in
    // the buffer of a terminal as of a pipe until it is flushed.
    std::string out;
    {
        const CapturedStream stdout_file(1);
        std::fputs("found PIC.ZRV ", stdout);
        run_mag_saver(settings, state.picture, state.file, "PIC.ZRV");
        std::fputs("after\n", stdout);
        out = stdout_file.text();
    }
    EXPECT_EQ(out, "found PIC.ZRV saver output\nafter\n");
}

}  // namespace
