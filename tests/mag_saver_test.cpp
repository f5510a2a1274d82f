// run_mag_saver: the two arguments the saver gets, how it is found and started, and
// the palette file removed after it.
#include "mag/mag_saver.h"

#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
        write_file(script, "#!/bin/sh\n"
                           "while read -r key value; do case $key in SigBlk:|SigIgn:) printf '%s\\t%s\\n' "
                           "\"$key\" \"$value\";; esac; done < /proc/self/status > '" + dir.file("signals.txt") + "'\n"
                           "printf '%s\\n' \"$#\" \"$@\" > '" + args_file() + "'\n"
                           "printf 'saver output\\n'\n");
        chmod(script.c_str(), 0755);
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

void set_saver(Settings& settings, const std::string& name) {
    std::snprintf(settings.saver_name, sizeof settings.saver_name, "%s", name.c_str());
}

// A state with the placement, and a palette file in the directory to be removed.
LoadState placed(const TempDir& dir, int16_t x0, int16_t y0, int16_t width, int16_t height) {
    LoadState state;
    state.x0 = x0, state.y0 = y0, state.width = width, state.height = height;
    std::snprintf(state.rgb_path, sizeof state.rgb_path, "%s", dir.file("PIC.RGB").c_str());
    write_file(state.rgb_path, std::string(48, '\x07'));
    return state;
}

struct ArgumentCase {
    const char* label;
    int16_t x0, y0, width, height;
    const char* path;      // the picture file as the driver opened it
    const char* area;      // the saver's first argument
    const char* mag_name;  // and its second
};

const ArgumentCase kArguments[] = {
    {"full screen", 0, 0, 80, 400, "PIC1.ZRV", "-s0,0,639,399", "PIC1.MAG"},
    {"raw tile", 0, 0, 14, 128, "TILES.P", "-s0,0,111,127", "TILES.MAG"},
    {"failed first load", -14, 0, 0, 0, "BROKEN.ZRV", "-s-112,0,-113,-1", "BROKEN.MAG"},
    {"placement off the top left", -3, -20, 5, 10, "A.ZRV", "-s-24,-20,15,-11", "A.MAG"},
    {"numbers wrap at 16 bits", 5000, 32000, 0, 1000, "W.ZRV", "-s-25536,32000,-25537,-32537", "W.MAG"},
    {"lower-case host name", 1, 2, 3, 4, "pic2.zrv", "-s8,2,31,5", "PIC2.MAG"},
    {"another directory", 0, 0, 80, 400, "../pics.d/Sub/pic3.P", "-s0,0,639,399", "PIC3.MAG"},
    {"several dots", 0, 0, 80, 400, "dir/a.b.zrv", "-s0,0,639,399", "A.B.MAG"},
    {"no extension, dot in the directory", 0, 0, 80, 400, "dir.x/NAME", "-s0,0,639,399", "NAME.MAG"},
    {"shell metacharacters", 0, 0, 80, 400, "it's a \"pic\"; $(rm -rf x) `ls` & *.zrv",
     "-s0,0,639,399", "IT'S A \"PIC\"; $(RM -RF X) `LS` & *.MAG"},
};

class SaverArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(SaverArguments, SaverGetsTheAreaAndTheMagNameAsTwoArgumentsThenThePaletteFileGoes) {
    const ArgumentCase& c = GetParam();
    FakeSaver saver;
    Settings settings;
    set_saver(settings, saver.script);
    const LoadState state = placed(saver.dir, c.x0, c.y0, c.width, c.height);
    run_mag_saver(settings, state, c.path);
    // The saver has finished by the time run_mag_saver returns.
    ASSERT_TRUE(saver.ran());
    EXPECT_EQ(saver.lines("args.txt"), std::vector<std::string>({"2", c.area, c.mag_name}));
    EXPECT_FALSE(file_exists(state.rgb_path));
}

INSTANTIATE_TEST_SUITE_P(Placements, SaverArguments, testing::ValuesIn(kArguments), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.label; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// Sets an environment variable for the life of the object.
struct ScopedEnv {
    ScopedEnv(const char* name, const std::string& value) : name(name) {
        const char* old = std::getenv(name);
        had = old != nullptr;
        if (had) saved = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had) setenv(name, saved.c_str(), 1);
        else unsetenv(name);
    }
    const char* name;
    bool had = false;
    std::string saved;
};

TEST(MagSaver, ABareNameIsLookedForOnPath) {
    FakeSaver saver("mysaver");
    ScopedEnv path("PATH", saver.dir.path + ":/usr/bin:/bin");
    Settings settings;
    set_saver(settings, "mysaver");
    const LoadState state = placed(saver.dir, 0, 0, 14, 128);
    run_mag_saver(settings, state, "PIC.ZRV");
    ASSERT_TRUE(saver.ran());
    EXPECT_EQ(saver.lines("args.txt"), std::vector<std::string>({"2", "-s0,0,111,127", "PIC.MAG"}));
    EXPECT_FALSE(file_exists(state.rgb_path));
}

TEST(MagSaver, ASaverThatCannotStartIsPassedOverAndThePaletteFileStillGoes) {
    FakeSaver saver;
    // An empty name runs nothing: the area option on PATH would, if read as a command.
    const std::string touch = "#!/bin/sh\ntouch '" + saver.dir.file("ran") + "'\n";
    write_file(saver.dir.file("-s0,0,639,399"), touch);
    chmod(saver.dir.file("-s0,0,639,399").c_str(), 0755);
    write_file(saver.dir.file("not-executable"), touch);
    chmod(saver.dir.file("not-executable").c_str(), 0644);
    ScopedEnv path("PATH", saver.dir.path);
    for (std::string name : {std::string(""), std::string("no-such-saver"), saver.dir.file("missing/saver"),
                             saver.dir.file("not-executable"), saver.dir.path}) {
        SCOPED_TRACE(name);
        Settings settings;
        set_saver(settings, name);
        const LoadState state = placed(saver.dir, 0, 0, 80, 400);
        run_mag_saver(settings, state, "PIC.ZRV");
        EXPECT_FALSE(file_exists(state.rgb_path));
    }
    EXPECT_FALSE(saver.ran());
    EXPECT_FALSE(file_exists(saver.dir.file("ran")));
}

TEST(MagSaver, AMissingPaletteFileIsNoMatter) {
    FakeSaver saver;
    Settings settings;
    set_saver(settings, saver.script);
    LoadState state = placed(saver.dir, 0, 0, 80, 400);
    std::remove(state.rgb_path);
    run_mag_saver(settings, state, "PIC.ZRV");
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
    const LoadState state = placed(saver.dir, 0, 0, 80, 400);
    // As in a picture run: Ctrl+C ignored; and a few signals blocked for good measure.
    auto old_int = std::signal(SIGINT, SIG_IGN), old_hup = std::signal(SIGHUP, SIG_IGN);
    sigset_t block, old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGUSR1);
    sigprocmask(SIG_BLOCK, &block, &old_mask);
    run_mag_saver(settings, state, "PIC.ZRV");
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
    const LoadState state = placed(saver.dir, 0, 0, 80, 400);
    // Standard output goes to a file for the call; a text without a newline stays in
    // the buffer of a terminal as of a pipe until it is flushed.
    std::fflush(stdout);
    const int saved = dup(1);
    const int out = open(saver.dir.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    close(out);
    std::fputs("found PIC.ZRV ", stdout);
    run_mag_saver(settings, state, "PIC.ZRV");
    std::fputs("after\n", stdout);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    EXPECT_EQ(read_file(saver.dir.file("out.txt")), "found PIC.ZRV saver output\nafter\n");
}

}  // namespace
