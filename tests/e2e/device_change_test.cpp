// The screen device changed under the programs by another one, end to end: the text
// cursor moved while the loader writes, the file cut short under the viewer, two loaders
// waiting for a key at once, and a version-1 device taken over by a user who does not own it.
#include "pc98/screen.h"
#include "support/cursor_mover.h"
#include "support/device_dir.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/unprivileged.h"
#if ZRVL_WITH_VIEWER
#include "support/x_display.h"
#endif

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string sample(const char* name) { return std::string(ZRVL_SOURCE_DIR) + "/samples/" + name; }

// ---- The cursor moved by another program -----------------------------------------------

// Every run ends as usual, many runs over, while the cursor's bytes keep naming a row far
// outside the screen. (The drawing of the text layer meets the same in a unit test, where
// thousands of drawings make the race likely.)
TEST(MovedCursor, TheLoaderWritesItsMessagesInsideTheScreen) {
    DeviceDir place;
    CursorMover mover(place.screen().text);
    for (int run = 0; run < 20; ++run) {
        const ProcessResult r = place.run(
            "zrvl", {"-I", sample("CARD.ZRV"), sample("TILES.P"), sample("MIXED.P"), sample("LANDSCAP.ZRV")});
        ASSERT_EQ(r.exit_code, 0) << "run " << run << ": " << r.err;
    }
}

// ---- Two loaders waiting for a key ------------------------------------------------------

// A loader waiting for a key on a terminal of its own, on a device.
struct Waiter {
    Waiter(const DeviceDir& place, const std::string& file) {
        program.start("zrvl", {"-K", file}, place.dir.path, {{"PC98_SCREEN", place.device}});
    }
    TerminalProgram program;
};

// Waits up to 10 s for the device to name `pid` as waiting for a key.
bool names_waiting(const ScreenDevice& s, pid_t pid) {
    for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
        if (__atomic_load_n(&s.key_waiter, __ATOMIC_SEQ_CST) == static_cast<uint32_t>(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Each loader clears the device's mark only while it names itself; one still waiting when the
// other ends names itself again.
TEST(TwoWaiters, TheMarkNamesAWaiterUntilTheLastOneEnds) {
    for (const bool first_ends_first : {true, false}) {
        SCOPED_TRACE(first_ends_first ? "the first ends first" : "the second ends first");
        DeviceDir place;
        const ScreenDevice& s = place.screen();
        Waiter first(place, sample("CARD.ZRV"));
        ASSERT_TRUE(first.program.wait_for_key_wait());
        Waiter second(place, sample("CARD.ZRV"));
        ASSERT_TRUE(second.program.wait_for_key_wait());  // the newer waiter is named
        Waiter& ends = first_ends_first ? first : second;
        Waiter& stays = first_ends_first ? second : first;
        ends.program.answer_wait('x');
        EXPECT_EQ(ends.program.finish(), 0);
        EXPECT_TRUE(names_waiting(s, stays.program.pid())) << "named: " << s.key_waiter;
        stays.program.answer_wait('x');
        EXPECT_EQ(stays.program.finish(), 0);
        EXPECT_EQ(s.key_waiter, 0u);
    }
}

// ---- A version-1 device of another user's -----------------------------------------------

// Root's status look at a user's version-1 device takes it over for that user: the user
// still writes it afterwards.
TEST(ForeignVersion1Device, TakenOverByRootItStaysItsOwners) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, as CI runs";
    DeviceDir place;
    auto v1 = std::make_unique<ScreenDevice>();
    screen_power_on(*v1);
    v1->version = 1;
    v1->size = kScreenVersion1Bytes;
    write_file(place.device, std::string(reinterpret_cast<const char*>(v1.get()), kScreenVersion1Bytes));
    ASSERT_EQ(chown(place.device.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(chmod(place.device.c_str(), 0600), 0);
    ASSERT_EQ(chmod(place.dir.path.c_str(), 0777), 0);
    const ProcessResult status = place.run("pc98screen", {"status"});
    ASSERT_EQ(status.exit_code, 0) << status.err;
    struct stat st;
    ASSERT_EQ(stat(place.device.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUnprivilegedId);
    EXPECT_EQ(st.st_gid, kUnprivilegedId);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ProcessOptions as_owner = place.options();
    as_owner.unprivileged = true;
    const ProcessResult key = run_process("pc98screen", {"key", "x"}, as_owner);
    EXPECT_EQ(key.exit_code, 0) << key.err;
}

#if ZRVL_WITH_VIEWER
// ---- The file cut short under the viewer ------------------------------------------------

TEST(ViewerOnADeviceCutShort, SaysSoAndEndsInsteadOfDying) {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool"})
        if (!file_exists(tool)) GTEST_SKIP() << tool << " missing (scripts/setup installs it)";
    XDisplay x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    DeviceDir place;
    place.screen();
    TerminalProgram viewer;
    viewer.start("pc98view", {}, place.dir.path, {{"PC98_SCREEN", place.device}, {"DISPLAY", x.name()}});
    ASSERT_FALSE(x.find_window("^pc98view: ").empty()) << viewer.out();
    ASSERT_EQ(truncate(place.device.c_str(), 0), 0);
    const int status = viewer.finish_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << ": " << viewer.out();
    EXPECT_NE(viewer.out().find("pc98view: screen device " + place.device + ": cut short while shown"),
              std::string::npos)
        << viewer.out();
}
#endif

}  // namespace
