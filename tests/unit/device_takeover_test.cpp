// A version-1 device is taken over: planes, palette and state kept, text screen and key
// buffer of power-on added, never a half-made device at the path, nothing lost when
// several programs start on it at once.
#include "host/device_file.h"
#include "pc98/screen.h"
#include "support/device_dir.h"
#include "support/process.h"
#include "support/child.h"
#include "support/row_name.h"
#include "support/status_assert.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A version-1 device with a picture, a palette and a display state of its own.
std::string version1_device() {
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    s->version = 1;
    s->size = kScreenVersion1Bytes;
    s->analog_mode = s->mode_640x400 = s->graphics_on = s->text_hidden = 1;
    s->grcg_mode = 0xC5;
    for (int i = 0; i < 4; ++i) s->grcg_tile[i] = static_cast<uint8_t>(0x11 * (i + 1));
    for (int n = 0; n < kPaletteRegisters; ++n) palette_set_entry(*s, n, uint8_t(n), uint8_t(15 - n), uint8_t(n | 0x10));
    for (int p = 0; p < kPlaneCount; ++p)
        for (int off = 0; off < kPlaneStorageBytes; ++off) s->planes[p][off] = static_cast<uint8_t>(off * 7 + p * 31);
    return std::string(reinterpret_cast<const char*>(s.get()), kScreenVersion1Bytes);
}

// What the taken-over device holds: the version-1 bytes under a new header, then power-on.
std::string taken_over(const std::string& v1) {
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    std::memcpy(s.get(), v1.data(), v1.size());
    s->version = kScreenVersion;
    s->size = sizeof(ScreenDevice);
    return std::string(reinterpret_cast<const char*>(s.get()), sizeof(ScreenDevice));
}

TEST(DeviceTakeover, Version1KeepsPlanesPaletteAndStateAndGainsPowerOnText) {
    TempDir dir;
    const std::string path = dir.file("screen");
    const std::string v1 = version1_device();
    write_file(path, v1);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    std::string error;
    ScreenDevice* s = map_device_file(path, error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->version, kScreenVersion);
    EXPECT_EQ(s->text.cells[0][0].code, ' ');
    EXPECT_EQ(s->text.cells[24][79].attribute, kTextWhite);
    EXPECT_EQ(s->text.cursor_shown, 1);
    EXPECT_EQ(s->text.function_keys_shown, 1);
    EXPECT_EQ(key_queue_take(s->keys), -1);
    munmap(s, sizeof(ScreenDevice));

    EXPECT_EQ(read_file(path), taken_over(v1));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Nothing is left beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

// A tool that only reads the device takes it over as well: reading the old file is enough.
TEST(DeviceTakeover, AReadOnlyOpenTakesItOverToo) {
    TempDir dir;
    const std::string path = dir.file("screen");
    const std::string v1 = version1_device();
    write_file(path, v1);
    const ScreenDevice* s = nullptr;
    const Status mapped = screen_device_map_read_only(path.c_str(), s);
    ASSERT_TRUE(mapped.ok()) << mapped.error;
    EXPECT_EQ(s->version, kScreenVersion);
    EXPECT_EQ(s->planes[3][65535], static_cast<uint8_t>(65535 * 7 + 3 * 31));
    munmap(const_cast<ScreenDevice*>(s), sizeof(ScreenDevice));
    EXPECT_EQ(read_file(path), taken_over(v1));
}

TEST(DeviceTakeover, ThroughASymbolicLinkTheLinkStays) {
    TempDir dir;
    const std::string target = dir.file("real-screen"), link = dir.file("screen");
    const std::string v1 = version1_device();
    write_file(target, v1);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    std::string error;
    ScreenDevice* s = map_device_file(link, error);
    ASSERT_NE(s, nullptr) << error;
    munmap(s, sizeof(ScreenDevice));

    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(target), taken_over(v1));
}

// Programs starting together on a version-1 device each write a byte of their own; a
// program that took over the device after another had mapped the new one would lose it.
TEST(DeviceTakeover, ProgramsStartingTogetherShareOneNewDevice) {
    constexpr int kPrograms = 8;
    const std::string v1 = version1_device();
    for (int round = 0; round < 10; ++round) {
        TempDir dir;
        const std::string path = dir.file("screen");
        write_file(path, v1);
        std::vector<pid_t> children;
        for (int i = 0; i < kPrograms; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                ScreenDevice* s = nullptr;
                if (!screen_device_map(path.c_str(), s).ok() || s->version != kScreenVersion) _exit(1);
                s->planes[0][40000 + i] = 0xA0 | static_cast<uint8_t>(i);
                _exit(0);
            }
            children.push_back(pid);
        }
        int failed = 0;
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ASSERT_EQ(failed, 0) << "round " << round;
        std::string expected = taken_over(v1);
        for (int i = 0; i < kPrograms; ++i)
            expected[offsetof(ScreenDevice, planes) + 40000 + i] = static_cast<char>(0xA0 | i);
        ASSERT_EQ(read_file(path), expected) << "round " << round;
    }
}

// Root taking over a user's version-1 device gives the new file the user's owner, group and
// mode: the user can still write to it afterwards.
TEST(DeviceTakeover, ByAnotherUserTheOwnerAndGroupStay) {
    if (geteuid() != 0) GTEST_SKIP() << "taking over another user's device needs root";
    TempDir dir;
    const std::string path = dir.file("screen");
    const std::string v1 = version1_device();
    write_file(path, v1);
    ASSERT_EQ(chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);

    const ScreenDevice* s = nullptr;
    ASSERT_TRUE(is_ok(screen_device_map_read_only(path.c_str(), s)));
    munmap(const_cast<ScreenDevice*>(s), sizeof(ScreenDevice));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUnprivilegedId);
    EXPECT_EQ(st.st_gid, kUnprivilegedId);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file(path), taken_over(v1));
    // Its owner opens it for writing as before.
    EXPECT_EQ(run_in_child(
                  [&] {
                      ScreenDevice* mine = nullptr;
                      _exit(screen_device_map(path.c_str(), mine).ok() ? 0 : 1);
                  },
                  {.unprivileged = true}),
              0);
}

// A user who could not give the new file the old one's owner leaves the device as it was:
// the program is refused with the reason, and the device's owner takes it over later.
TEST(DeviceTakeover, ThatCannotKeepTheOwnerIsRefusedAndLeavesTheDevice) {
    if (geteuid() != 0) GTEST_SKIP() << "a device of another user's needs root to set up";
    TempDir dir;
    const std::string path = dir.file("screen");
    const std::string v1 = version1_device();
    write_file(path, v1);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);  // root's, readable by everyone
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    const std::string reason =
        "cannot take over the version-1 device: it would not keep its owner and group (Operation not permitted); "
        "its owner or root can";
    EXPECT_EQ(run_in_child(
                  [&] {
                      const ScreenDevice* s = nullptr;
                      const Status mapped = screen_device_map_read_only(path.c_str(), s);
                      _exit(!mapped.ok() && mapped.error == reason ? 0 : 1);
                  },
                  {.unprivileged = true}),
              0);
    EXPECT_EQ(read_file(path), v1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1) << "a half-made device left beside it";
}

struct Version1Refusal {
    const char* name;
    size_t size_field;
    size_t file_bytes;
    const char* reason;
};

class Version1RefusalTest : public testing::TestWithParam<Version1Refusal> {};

// Only a whole version-1 device is taken over; anything else of version 1 is left alone.
TEST_P(Version1RefusalTest, LeftUntouched) {
    const Version1Refusal& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("screen");
    std::string bytes = version1_device();
    uint32_t size_field = static_cast<uint32_t>(c.size_field);
    std::memcpy(bytes.data() + offsetof(ScreenDevice, size), &size_field, sizeof size_field);
    bytes.resize(c.file_bytes, '\0');
    write_file(path, bytes);

    std::string error;
    EXPECT_EQ(map_device_file(path, error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(read_file(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Version1RefusalTest,
    testing::Values(Version1Refusal{.name = "wrong size field", .size_field = 7, .file_bytes = kScreenVersion1Bytes,
                                    .reason = "version 1, expected 2"},
                    Version1Refusal{.name = "new size old version", .size_field = kScreenVersion1Bytes,
                                    .file_bytes = sizeof(ScreenDevice), .reason = "version 1, expected 2"},
                    Version1Refusal{.name = "cut short", .size_field = kScreenVersion1Bytes,
                                    .file_bytes = kScreenVersion1Bytes - 1, .reason = "wrong size"}),
    RowName());

}  // namespace
