// The screen device under faults: a reset seen by programs starting at the same time, a
// sparse device on a full file system, a device the user may only read, long names.
#include "pc98/device_file.h"
#include "pc98/screen.h"
#include "support/picture_bytes.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

namespace {

// A power-on device at a path, as a program would create it.
std::string make_device(const TempDir& dir, const std::string& name = "screen") {
    const std::string path = dir.file(name);
    char error[256] = "";
    ScreenDevice* s = screen_device_map(path.c_str(), error, sizeof error);
    EXPECT_NE(s, nullptr) << error;
    if (s) munmap(s, sizeof(ScreenDevice));
    return path;
}

TEST(DeviceReset, ProgramsStartingDuringResetsAlwaysSeeADevice) {
    TempDir dir;
    const std::string path = make_device(dir);
    const pid_t resetter = fork();
    if (resetter == 0) {
        char error[256];
        ScreenDevice* s = screen_device_map(path.c_str(), error, sizeof error);
        if (!s) _exit(1);
        for (;;) screen_power_on(*s);
    }
    int refused = 0;
    std::string reason;
    for (int i = 0; i < 3000; ++i) {
        char error[256] = "";
        const ScreenDevice* s = screen_device_map_read_only(path.c_str(), error, sizeof error);
        if (!s) {
            ++refused;
            reason = error;
            continue;
        }
        munmap(const_cast<ScreenDevice*>(s), sizeof(ScreenDevice));
    }
    kill(resetter, SIGKILL);
    waitpid(resetter, nullptr, 0);
    EXPECT_EQ(refused, 0) << reason;
}

// Runs a shell script in a user and mount namespace of its own, where it may mount a
// small file system; skipped where such namespaces are not allowed.
ProcessResult run_in_namespace(const std::string& script, const std::map<std::string, std::string>& env) {
    return run_process("/usr/bin/unshare", {"-rm", "sh", "-c", script}, {.env = env, .close_stdin = true});
}

TEST(DeviceFullDisk, SparseDeviceOnAFullFileSystemIsRefusedAndKept) {
    TempDir dir;
    const std::string device = make_device(dir);
    write_file(dir.file("PIC.ZRV"), tiny_zrv(0, 0, "abcd"));
    ASSERT_EQ(mkdir(dir.file("fs").c_str(), 0755), 0);
    const std::string script = R"(
        mount -t tmpfs -o size=256k tmpfs "$FS" || exit 77
        cp --sparse=always "$DEVICE" "$FS/screen"
        dd if=/dev/zero of="$FS/fill" bs=4k 2>/dev/null
        cd "$DIR"
        PC98_SCREEN="$FS/screen" "$ZRVL" PIC.ZRV >zrvl.out 2>zrvl.err; echo "zrvl $?"
        PC98_SCREEN="$FS/screen" "$PC98SCREEN" reset 2>reset.err; echo "reset $?"
        cmp -s "$DEVICE" "$FS/screen" && echo unchanged
        exit 0)";
    const ProcessResult r = run_in_namespace(script, {{"FS", dir.file("fs")},
                                                      {"DEVICE", device},
                                                      {"DIR", dir.path},
                                                      {"ZRVL", bin_path("zrvl")},
                                                      {"PC98SCREEN", bin_path("pc98screen")}});
    if (r.exit_code != 0) GTEST_SKIP() << "no mount namespace here: " << r.err;
    EXPECT_EQ(r.out, "zrvl 2\nreset 2\nunchanged\n");
    const std::string message = "screen device " + dir.file("fs") +
                                "/screen: cannot allocate its blocks: No space left on device\n";
    EXPECT_EQ(read_file(dir.file("zrvl.err")), "zrvl: " + message);
    EXPECT_EQ(read_file(dir.file("zrvl.out")), "");
    EXPECT_EQ(read_file(dir.file("reset.err")), "pc98screen: " + message);
}

TEST(DeviceNames, LongestFileNamesWork) {
    for (size_t length : {249, 255}) {
        TempDir dir;
        const std::string path = dir.file(std::string(length, 'd'));
        const ProcessResult r = run_process("zrvl", {"-C"}, {.env = {{"PC98_SCREEN", path}}, .close_stdin = true});
        EXPECT_EQ(r.exit_code, 0) << length << ": " << r.err;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << length;
        EXPECT_EQ(st.st_size, static_cast<off_t>(sizeof(ScreenDevice)));
    }
}

TEST(DeviceNames, PathTooLongIsNamedWithoutAdvice) {
    const std::string path = "/tmp/" + std::string(PATH_MAX, 'p');
    const ProcessResult r = run_process("pc98screen", {"status"}, {.env = {{"PC98_SCREEN", path}}, .close_stdin = true});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "pc98screen: screen device " + path.substr(0, 64) +
                         "...: the path in PC98_SCREEN is longer than a path can be (4095 bytes)\n");
}

// Runs a program of build/bin as a user who only has the access that file modes give
// everyone: as nobody when the tests run as root, else as the test's own user.
ProcessResult run_as_user(const std::string& program, std::vector<std::string> args, const ProcessOptions& options) {
    if (geteuid() != 0) return run_process(program, args, options);
    args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", bin_path(program)});
    return run_process("/usr/bin/setpriv", args, options);
}

struct ReadOnlyCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    int exit_code;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {.name = "status", .program = "pc98screen", .args = {"status"}, .exit_code = 0},
    {.name = "png", .program = "pc98screen", .args = {"png", "out.png"}, .exit_code = 0},
    {.name = "dump", .program = "pc98screen", .args = {"dump", "out.dump"}, .exit_code = 0},
    {.name = "viewer_frame", .program = "pc98view", .args = {"--once", "out.png"}, .exit_code = 0},
    {.name = "magdsave", .program = "magdsave", .args = {"-s0,0,639,399", "OUT.MAG"}, .exit_code = 0},
    {.name = "pngdsave", .program = "pngdsave", .args = {"-s0,0,639,399", "OUT.MAG"}, .exit_code = 0},
    {.name = "reset_needs_writing", .program = "pc98screen", .args = {"reset"}, .exit_code = 2},
    {.name = "zrvl_needs_writing", .program = "zrvl", .args = {"-C"}, .exit_code = 2},
};

class DeviceReadOnly : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(DeviceReadOnly, ReadingNeedsOnlyReadAccess) {
    const ReadOnlyCase& c = GetParam();
    TempDir dir;
    const std::string device = make_device(dir);
    const std::string before = read_file(device);
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    ASSERT_EQ(chmod(device.c_str(), 0444), 0);
    const ProcessResult r =
        run_as_user(c.program, c.args, {.cwd = dir.path, .env = {{"PC98_SCREEN", device}}, .close_stdin = true});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.exit_code == 2)
        EXPECT_EQ(r.err, std::string(c.program) + ": screen device " + device + ": Permission denied\n");
    else
        EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(device), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, DeviceReadOnly, testing::ValuesIn(kReadOnlyCases),
                         [](const testing::TestParamInfo<ReadOnlyCase>& row) { return std::string(row.param.name); });

}  // namespace
