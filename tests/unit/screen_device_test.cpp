// The virtual screen: graphic charger, clear and open sequences, device file, vsync pacing.
#include "cli/graphics_open.h"
#include "host/device_file.h"
#include "host/vsync_clock.h"
#include "load/graphics_screen.h"
#include "pc98/screen.h"
#include "pc98/vsync.h"
#include "support/capture.h"
#include "support/child.h"
#include "support/device_dir.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<ScreenDevice> powered_screen() {
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    return s;
}

// --- Graphic charger ---

struct ChargerCase {
    const char* name;
    GrcgMode mode;
    uint8_t tiles[4];
    int16_t plane;     // the plane addressed by the store
    uint16_t word;
    uint8_t expected[4][2];  // each plane's bytes at offset 100 and 101 afterwards
};

// Planes hold AA, 55, F0, 0F at both bytes before each store.
const ChargerCase kChargerCases[] = {
    {.name = "tdw_all_planes_from_plane_3", .mode = GC_TDW, .tiles = {0x12, 0x34, 0x56, 0x78}, .plane = 3,
     .word = 0x0000, .expected = {{0x12, 0x12}, {0x34, 0x34}, {0x56, 0x56}, {0x78, 0x78}}},
    {.name = "rmw_all_planes", .mode = GC_RMW, .tiles = {0xFF, 0x00, 0xFF, 0x00}, .plane = 0, .word = 0xF00F,
     .expected = {{0xAF, 0xFA}, {0x50, 0x05}, {0xFF, 0xF0}, {0x00, 0x0F}}},
    {.name = "tdw_planes_0_2_masked", .mode = GC_TDW | GC_B | GC_G, .tiles = {0x12, 0x34, 0x56, 0x78}, .plane = 0,
     .word = 0xFFFF, .expected = {{0xAA, 0xAA}, {0x34, 0x34}, {0xF0, 0xF0}, {0x78, 0x78}}},
    {.name = "rmw_planes_1_3_masked", .mode = GC_RMW | GC_R | GC_E, .tiles = {0x00, 0xFF, 0x00, 0xFF}, .plane = 1,
     .word = 0xFFFF, .expected = {{0x00, 0x00}, {0x55, 0x55}, {0x00, 0x00}, {0x0F, 0x0F}}},
    {.name = "off_plain_store_low_byte_first", .mode = GC_OFF, .tiles = {0x12, 0x34, 0x56, 0x78}, .plane = 2,
     .word = 0xBBCC, .expected = {{0xAA, 0xAA}, {0x55, 0x55}, {0xCC, 0xBB}, {0x0F, 0x0F}}},
    {.name = "bit7_clear_is_off", .mode = GC_READ_MODIFY_WRITE | GC_B | GC_R | GC_G | GC_E, .tiles = {0x12, 0x34, 0x56, 0x78}, .plane = 1, .word = 0x1234,
     .expected = {{0xAA, 0xAA}, {0x34, 0x12}, {0xF0, 0xF0}, {0x0F, 0x0F}}},
};

class ChargerTest : public testing::TestWithParam<ChargerCase> {};

TEST_P(ChargerTest, WordStoreReachesPlanesAsTheModeSays) {
    const ChargerCase& c = GetParam();
    auto s = powered_screen();
    const uint8_t initial[4] = {0xAA, 0x55, 0xF0, 0x0F};
    for (int p = 0; p < 4; ++p) s->planes[p][100] = s->planes[p][101] = initial[p];
    grcg_set_mode(*s, c.mode);
    for (uint8_t t : c.tiles) grcg_set_tile(*s, t);

    plane_write_word(*s, c.plane, 100, c.word);

    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(s->planes[p][100], c.expected[p][0]) << "plane " << p << " offset 100";
        EXPECT_EQ(s->planes[p][101], c.expected[p][1]) << "plane " << p << " offset 101";
        EXPECT_EQ(s->planes[p][99], 0) << "plane " << p;
        EXPECT_EQ(s->planes[p][102], 0) << "plane " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ChargerTest, testing::ValuesIn(kChargerCases), RowName());

TEST(Charger, TileWritesFollowPlaneOrderAndModeWriteRestartsThem) {
    auto s = powered_screen();
    grcg_set_mode(*s, GC_TDW);
    for (uint8_t t : {0x01, 0x02, 0x03, 0x04}) grcg_set_tile(*s, t);
    EXPECT_EQ(std::memcmp(s->grcg_tile, "\x01\x02\x03\x04", 4), 0);

    grcg_set_tile(*s, 0x09);  // a fifth write wraps round to plane 0
    grcg_set_mode(*s, GC_RMW);
    grcg_set_tile(*s, 0x55);
    EXPECT_EQ(std::memcmp(s->grcg_tile, "\x55\x02\x03\x04", 4), 0);
}

TEST(Charger, WordAtLastOffsetWrapsToOffsetZero) {
    for (GrcgMode mode : {GC_OFF, GC_TDW}) {
        auto s = powered_screen();
        grcg_set_mode(*s, mode);
        for (int p = 0; p < 4; ++p) grcg_set_tile(*s, 0x77);
        plane_write_word(*s, 0, 0xFFFF, 0xBBCC);
        EXPECT_EQ(s->planes[0][0xFFFF], mode ? 0x77 : 0xCC) << "mode " << int(mode);
        EXPECT_EQ(s->planes[0][0], mode ? 0x77 : 0xBB) << "mode " << int(mode);
        EXPECT_EQ(s->planes[1][0], mode ? 0x77 : 0x00) << "mode " << int(mode);
    }
}

TEST(Palette, KeepsRawBytesAboveFifteen) {
    auto s = powered_screen();
    palette_set_entry(*s, 15, 0x10, 0xFF, 0x07);
    EXPECT_EQ(s->palette[15][0], 0x10);
    EXPECT_EQ(s->palette[15][1], 0xFF);
    EXPECT_EQ(s->palette[15][2], 0x07);
}

// --- Clear and open sequences ---

TEST(GraphicsClear, ClearsVisibleBytesOfAllPlanesOnly) {
    auto s = powered_screen();
    for (auto& plane : s->planes) std::memset(plane, 0xFF, sizeof plane);
    grcg_set_mode(*s, GC_TDW);
    for (int p = 0; p < 4; ++p) grcg_set_tile(*s, 0xFF);

    graphics_clear(*s);

    for (int p = 0; p < 4; ++p) {
        for (int off = 0; off < kPlaneStorageBytes; ++off) {
            const uint8_t want = off < kPlaneVisibleBytes ? 0x00 : 0xFF;
            if (s->planes[p][off] != want) {
                ADD_FAILURE() << "plane " << p << " offset " << off << " is " << int(s->planes[p][off]);
                return;
            }
        }
    }
    EXPECT_EQ(s->grcg_mode, 0);
}

TEST(GraphicsOpen, SwitchesGraphicsOnAndChargerOffKeepingPlanes) {
    for (uint8_t text_off : {0, 1}) {
        auto s = powered_screen();
        s->planes[3][31999] = 0x5A;
        grcg_set_mode(*s, GC_RMW);

        bool opened = false;
        std::string err;
        {
            const CapturedStream stderr_file(2);
            opened = graphics_open(*s, text_off);
            err = stderr_file.text();
        }

        EXPECT_TRUE(opened);
        EXPECT_EQ(err, "\x1b[>1h\x1b[>5h");
        EXPECT_EQ(s->analog_mode, 1);
        EXPECT_EQ(s->mode_640x400, 1);
        EXPECT_EQ(s->graphics_on, 1);
        EXPECT_EQ(s->grcg_mode, 0);
        EXPECT_EQ(s->text_hidden, text_off);
        EXPECT_EQ(s->planes[3][31999], 0x5A);
    }
}

// --- Device file ---

std::string device_bytes(void (*change)(ScreenDevice&)) {
    auto s = powered_screen();
    if (change) change(*s);
    return std::string(reinterpret_cast<const char*>(s.get()), sizeof(ScreenDevice));
}

TEST(DeviceFile, NewFileIsPowerOnStateOfExactSize) {
    TempDir dir;
    const std::string path = dir.file("screen");
    std::string error;
    ScreenDevice* s = map_device_file(path, error);
    ASSERT_NE(s, nullptr) << error;
    munmap(s, sizeof(ScreenDevice));
    EXPECT_EQ(read_file(path), device_bytes(nullptr));
}

TEST(DeviceFile, WritesPersistBetweenMappings) {
    TempDir dir;
    const std::string path = dir.file("screen");
    std::string error;
    ScreenDevice* s = map_device_file(path, error);
    ASSERT_NE(s, nullptr) << error;
    s->planes[2][40000] = 0x3C;
    palette_set_entry(*s, 4, 1, 2, 3);
    s->hires = 1;
    munmap(s, sizeof(ScreenDevice));

    s = map_device_file(path, error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->planes[2][40000], 0x3C);
    EXPECT_EQ(s->palette[4][2], 3);
    EXPECT_TRUE(is_hires_machine(*s));
    munmap(s, sizeof(ScreenDevice));
}

TEST(DeviceFile, ProgramsStartingTogetherAllGetTheNewDevice) {
    for (int round = 0; round < 20; ++round) {
        TempDir dir;
        const std::string path = dir.file("screen");
        std::vector<pid_t> children;
        for (int i = 0; i < 8; ++i)
            children.push_back(start_child([&] {
                std::string error;
                _exit(map_device_file(path, error) ? 0 : 1);
            }));
        int failed = 0;
        for (pid_t pid : children) {
            const int status = finish_child(pid);
            failed += !(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ASSERT_EQ(failed, 0) << "round " << round;
        EXPECT_EQ(read_file(path), device_bytes(nullptr));
    }
}

TEST(DeviceReset, ProgramsStartingDuringResetsAlwaysSeeADevice) {
    TempDir dir;
    const std::string path = dir.file("screen");
    std::string error;
    ScreenDevice* created = map_device_file(path, error);
    ASSERT_NE(created, nullptr) << error;
    munmap(created, sizeof(ScreenDevice));
    const pid_t resetter = start_child([&] {
        std::string child_error;
        ScreenDevice* s = map_device_file(path, child_error);
        if (!s) _exit(1);
        for (;;) screen_power_on(*s);
    });
    ASSERT_GT(resetter, 0);
    int refused = 0;
    std::string reason;
    for (int i = 0; i < 3000; ++i) {
        const ScreenDevice* s = nullptr;
        if (const Status mapped = screen_device_map_read_only(path.c_str(), s); !mapped.ok()) {
            ++refused;
            reason = mapped.error;
            continue;
        }
        munmap(const_cast<ScreenDevice*>(s), sizeof(ScreenDevice));
    }
    kill(resetter, SIGKILL);
    finish_child(resetter);
    EXPECT_EQ(refused, 0) << reason;
}

struct ForeignCase {
    const char* name;
    std::string bytes;
    std::string reason;
};

const ForeignCase kForeignCases[] = {
    {.name = "empty", .bytes = "", .reason = "wrong size 0 bytes, expected " + std::to_string(sizeof(ScreenDevice))},
    {.name = "short", .bytes = "not a screen", .reason = "wrong size 12 bytes"},
    {.name = "one_byte_long", .bytes = device_bytes(nullptr) + "x",
     .reason = "wrong size " + std::to_string(sizeof(ScreenDevice) + 1) + " bytes"},
    {.name = "wrong_magic", .bytes = device_bytes([](ScreenDevice& s) { s.magic[7] = 'X'; }),
     .reason = "wrong magic"},
    {.name = "wrong_version", .bytes = device_bytes([](ScreenDevice& s) { s.version = 3; }),
     .reason = "version 3, expected 2"},
    {.name = "wrong_size_field", .bytes = device_bytes([](ScreenDevice& s) { s.size = 7; }),
     .reason = "header size 7"},
};

class ForeignFileTest : public testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignFileTest, RefusedWithReasonAndLeftUntouched) {
    const ForeignCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("screen");
    write_file(path, c.bytes);
    const timespec old_times[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);

    std::string error;
    EXPECT_EQ(map_device_file(path, error), nullptr);
    EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << error;
    EXPECT_EQ(std::string(error).rfind("not a screen device (", 0), 0u) << error;

    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 946684800);
    EXPECT_EQ(read_file(path), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignFileTest, testing::ValuesIn(kForeignCases), RowName());

TEST(DeviceFile, RefusesDirectoryAndFifoWithoutHanging) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    EXPECT_EQ(map_device_file(dir.path.c_str(), error), nullptr);
    EXPECT_EQ(error, "not a screen device (a directory)");
    EXPECT_EQ(map_device_file(fifo.c_str(), error), nullptr);
    EXPECT_EQ(error, "not a screen device (not a regular file)");
}

TEST(DeviceFile, MissingDirectoryOrDanglingLinkIsAnErrorNotACrash) {
    TempDir dir;
    std::string error;
    EXPECT_EQ(map_device_file(dir.file("no/such/screen").c_str(), error), nullptr);
    EXPECT_NE(std::string(error).find("No such file"), std::string::npos) << error;

    const std::string link = dir.file("link");
    ASSERT_EQ(symlink(dir.file("gone").c_str(), link.c_str()), 0);
    EXPECT_EQ(map_device_file(link.c_str(), error), nullptr);
    EXPECT_EQ(error, "a symbolic link to a missing file");
    EXPECT_FALSE(file_exists(dir.file("gone")));
}

struct DevicePathCase {
    const char* name;
    const char* screen;  // PC98_SCREEN, nullptr for unset
    const char* home;
    const char* expected;
};

class DevicePath : public testing::TestWithParam<DevicePathCase> {};

TEST_P(DevicePath, EnvironmentFirstThenHome) {
    const DevicePathCase& c = GetParam();
    ScopedEnv screen("PC98_SCREEN", c.screen), home("HOME", c.home);
    std::string out;
    ASSERT_TRUE(screen_device_path(out).ok());
    EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, DevicePath,
    testing::Values(
        DevicePathCase{.name = "pc98_screen set", .screen = "/tmp/x/dev", .home = "/home/u", .expected = "/tmp/x/dev"},
        DevicePathCase{.name = "pc98_screen empty", .screen = "", .home = "/home/u",
                       .expected = "/home/u/.pc98screen"},
        DevicePathCase{.name = "pc98_screen unset", .screen = nullptr, .home = "/home/v",
                       .expected = "/home/v/.pc98screen"}),
    RowName());

TEST(DevicePathLength, APathLongerThanAPathCanBeIsRefused) {
    ScopedEnv screen("PC98_SCREEN", "/" + std::string(PATH_MAX, 'a'));
    std::string out;
    const Status formed = screen_device_path(out);
    EXPECT_NE(formed.error.find("the path in PC98_SCREEN is longer than a path can be"), std::string::npos)
        << formed.error;
}

// --- Vertical sync ---

struct VsyncCase {
    const char* name;
    int64_t now_ns;
    int64_t last_served_frame;
    int64_t wait_end_ns;  // when the wait returns
    int64_t served_frame;  // the frame whose interval it takes
};

// Frame n's blanking interval runs from n * kFrameNs + kBlankStartNs to (n + 1) * kFrameNs.
const VsyncCase kVsyncCases[] = {
    {.name = "before_the_interval_waits_for_it", .now_ns = 5 * kFrameNs + 100, .last_served_frame = -1,
     .wait_end_ns = 5 * kFrameNs + kBlankStartNs, .served_frame = 5},
    {.name = "inside_a_fresh_interval_returns_at_once", .now_ns = 5 * kFrameNs + kBlankStartNs + 7,
     .last_served_frame = 4, .wait_end_ns = 5 * kFrameNs + kBlankStartNs + 7, .served_frame = 5},
    {.name = "inside_an_interval_already_taken_waits_a_frame", .now_ns = 5 * kFrameNs + kBlankStartNs + 7,
     .last_served_frame = 5, .wait_end_ns = 6 * kFrameNs + kBlankStartNs, .served_frame = 6},
    {.name = "at_the_first_line_of_the_interval", .now_ns = 9 * kFrameNs + kBlankStartNs, .last_served_frame = 2,
     .wait_end_ns = 9 * kFrameNs + kBlankStartNs, .served_frame = 9},
};

class VsyncWait : public testing::TestWithParam<VsyncCase> {};

TEST_P(VsyncWait, EachBlankingIntervalSatisfiesOneWait) {
    const VsyncCase& c = GetParam();
    VsyncWaits waits{c.last_served_frame};
    EXPECT_EQ(vsync_wait_end(waits, c.now_ns), c.wait_end_ns);
    EXPECT_EQ(waits.last_served_frame, c.served_frame);
}

INSTANTIATE_TEST_SUITE_P(Frames, VsyncWait, testing::ValuesIn(kVsyncCases), RowName());

int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// How many blanking intervals begin in (from, to].
int64_t blank_starts_between(int64_t from, int64_t to) {
    auto index = [](int64_t t) { return (t - kBlankStartNs) / kFrameNs; };
    return index(to) - index(from);
}

TEST(Vsync, TheHostsWaitsTakeOneBlankingIntervalEachOnTheMonotonicClock) {
    wait_vsync();  // align to a blanking interval, then count the ones that follow
    const int64_t start = monotonic_ns();
    constexpr int kWaits = 6;
    for (int i = 0; i < kWaits; ++i) wait_vsync();
    EXPECT_GE(blank_starts_between(start, monotonic_ns()), kWaits);
}

}  // namespace
