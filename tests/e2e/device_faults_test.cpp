// The screen device under faults, through the programs: a missing, foreign or truncated
// device, a sparse device on a full file system, a device the user may only read, long
// names.
#include "pc98/screen.h"
#include "support/console_texts.h"
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

namespace {

// A power-on device's bytes, as a program creates it.
std::string power_on_device() {
    DeviceDir place;
    place.screen();
    return place.bytes();
}

// What lies at the device's path before a zrvl run: the run's output, exit code and
// message; a device that is refused is left as it was.
struct DeviceState {
    const char* name;
    std::string (*bytes)();  // the file at the path; nullptr for none
    bool in_missing_directory;
    int exit_code;
    std::string out;
    std::string reason;      // after "zrvl: screen device PATH: "; "" when accepted
};

// The refusal of a file of the wrong size.
std::string wrong_size(size_t bytes) {
    return "not a screen device (wrong size " + std::to_string(bytes) + " bytes, expected " +
           std::to_string(sizeof(ScreenDevice)) + ")";
}

const DeviceState kDeviceStates[] = {
    {.name = "missing is created",
     .bytes = nullptr,
     .in_missing_directory = false,
     .exit_code = 0,
     .out = "\"PIC.ZRV\"\n",
     .reason = ""},
    {.name = "missing directory",
     .bytes = nullptr,
     .in_missing_directory = true,
     .exit_code = 2,
     .out = "",
     .reason = "cannot create: No such file or directory"},
    {.name = "foreign file",
     .bytes = [] { return std::string("hello"); },
     .in_missing_directory = false,
     .exit_code = 2,
     .out = "",
     .reason = wrong_size(5)},
    {.name = "foreign file of the same size",
     .bytes = [] { return std::string(sizeof(ScreenDevice), 'x'); },
     .in_missing_directory = false,
     .exit_code = 2,
     .out = "",
     .reason = "not a screen device (wrong magic)"},
    {.name = "truncated",
     .bytes = [] { return power_on_device().substr(0, 1000); },
     .in_missing_directory = false,
     .exit_code = 2,
     .out = "",
     .reason = wrong_size(1000)},
    {.name = "another version",
     .bytes =
         [] {
             std::string bytes = power_on_device();
             bytes[8] = 9;  // the version field
             return bytes;
         },
     .in_missing_directory = false,
     .exit_code = 2,
     .out = "",
     .reason = "not a screen device (version 9, expected " + std::to_string(kScreenVersion) + ")"},
};

class DeviceStates : public testing::TestWithParam<DeviceState> {};

TEST_P(DeviceStates, RefusedWithItsReasonAndLeftAsItWas) {
    const DeviceState& c = GetParam();
    DeviceDir place;
    write_file(place.dir.file("PIC.ZRV"), tiny_zrv(0, 0, "abcd"));
    ProcessOptions options = place.options();
    const std::string device = c.in_missing_directory ? place.dir.file("none/screen.dev") : place.device;
    options.env["PC98_SCREEN"] = device;
    const std::string before = c.bytes ? c.bytes() : "";
    if (c.bytes) write_file(device, before);
    const ProcessResult r = run_process("zrvl", {"PIC.ZRV"}, options);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    if (c.reason.empty()) {
        EXPECT_EQ(r.err, kHideKeysLine + kShowKeysLine);
        EXPECT_EQ(read_file(device).size(), sizeof(ScreenDevice));
    } else {
        EXPECT_EQ(r.err, "zrvl: screen device " + device + ": " + c.reason + "\n");
        EXPECT_EQ(file_exists(device), c.bytes != nullptr);
        if (c.bytes) {
            EXPECT_EQ(read_file(device), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, DeviceStates, testing::ValuesIn(kDeviceStates), RowName());

// Runs a shell script in a user and mount namespace of its own, where it may mount a
// small file system; skipped where such namespaces are not allowed.
ProcessResult run_in_namespace(const std::string& script, const std::map<std::string, std::string>& env) {
    return run_process("/usr/bin/unshare", {"-rm", "sh", "-c", script}, {.env = env, .close_stdin = true});
}

TEST(DeviceFullDisk, SparseDeviceOnAFullFileSystemIsRefusedAndKept) {
    DeviceDir place;
    place.screen();  // a power-on device, as a program would create it
    const TempDir& dir = place.dir;
    const std::string& device = place.device;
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
    if (!file_exists(bin_path(c.program))) GTEST_SKIP() << c.program << " is not built";
    DeviceDir place;
    place.screen();  // a power-on device, as a program would create it
    const std::string before = place.bytes();
    ASSERT_EQ(chmod(place.dir.path.c_str(), 0777), 0);
    ASSERT_EQ(chmod(place.device.c_str(), 0444), 0);
    // As a user who only has the access that file modes give everyone.
    ProcessOptions options = place.options();
    options.unprivileged = true;
    const ProcessResult r = run_process(c.program, c.args, options);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.exit_code == 2)
        EXPECT_EQ(r.err, std::string(c.program) + ": screen device " + place.device + ": Permission denied\n");
    else
        EXPECT_EQ(r.err, "");
    EXPECT_EQ(place.bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, DeviceReadOnly, testing::ValuesIn(kReadOnlyCases), RowName());

}  // namespace
