// Picture files that another program changes under a running zrvl: cut short or written
// over while they are shown, and a name that turns into a FIFO between the search and the
// open. The run never crashes and never hangs.
#include "support/child.h"
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/row_name.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPictures = 5;

// The planes of full-screen beta picture n: bytes that differ from picture to picture.
std::string planes_of(int n) {
    std::string planes(kPlaneCount * kPlaneVisibleBytes, '\0');
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<char>(i * 13 + i / 80 + n * 101);
    return planes;
}

// A .P file of kPictures full-screen beta pictures, 640 KB: mapped when shown.
std::string beta_file() {
    std::string file;
    for (int n = 0; n < kPictures; ++n) {
        const std::string planes = planes_of(n);
        file += beta_header(0, 0, kLineBytes, kScreenHeight);
        // The body holds each byte column's four plane bytes in turn.
        for (int offset = 0; offset < kPlaneVisibleBytes; ++offset)
            for (int p = 0; p < kPlaneCount; ++p) file += planes[p * kPlaneVisibleBytes + offset];
    }
    return file;
}

// The visible planes of the device.
std::string visible_planes(const ScreenDevice& s) {
    std::string planes;
    for (const auto& plane : s.planes) planes.append(reinterpret_cast<const char*>(plane), kPlaneVisibleBytes);
    return planes;
}

struct ChangeCase {
    const char* name;
    std::function<void(const std::string& path)> change;  // done by the test while zrvl waits
};

class ChangedWhileShown : public testing::TestWithParam<ChangeCase> {};

// The file changes at the first key wait: every picture is still shown as the file was.
TEST_P(ChangedWhileShown, EndsTheRunCleanlyShowingTheFileAsItWas) {
    DeviceDir scene;
    const std::string path = scene.dir.file("SCENE.P");
    write_file(path, beta_file());
    TerminalProgram tty;
    ASSERT_TRUE(tty.pty.ok());
    tty.start("zrvl", {"-K", "SCENE.P"}, scene.dir.path, {{"PC98_SCREEN", scene.device}});
    ASSERT_TRUE(tty.wait_for_key_wait());
    const auto start = Clock::now();
    GetParam().change(path);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "the change waited for the lease's timeout";
    for (int keys = 0; keys < kPictures + 2 && tty.wait_for_key_wait(); ++keys) tty.answer_wait('k');
    EXPECT_EQ(tty.finish(), 0) << tty.out();
    EXPECT_EQ(visible_planes(scene.screen()), planes_of(kPictures - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedWhileShown,
    testing::Values(ChangeCase{.name = "truncated to nothing",
                               .change = [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
                    ChangeCase{.name = "truncated inside the second picture",
                               .change = [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 200'000), 0); }},
                    ChangeCase{.name = "written over with zeros",
                               .change =
                                   [](const std::string& p) {
                                       const int fd = open(p.c_str(), O_WRONLY);
                                       ASSERT_GE(fd, 0);
                                       const std::string zeros(700'000, '\0');
                                       EXPECT_EQ(write(fd, zeros.data(), zeros.size()),
                                                 static_cast<ssize_t>(zeros.size()));
                                       close(fd);
                                   }}),
    RowName());

// The lease's signal, sent by a program while a large file is shown, still ends the run as
// any ending signal does: the terminal comes back in its normal modes.
TEST(ChangingInput, ASigioFromAProgramStillEndsTheRunGivingTheTerminalBack) {
    DeviceDir scene;
    write_file(scene.dir.file("SCENE.P"), beta_file());
    TerminalProgram tty;
    ASSERT_TRUE(tty.pty.ok());
    tty.start("zrvl", {"-K", "SCENE.P"}, scene.dir.path, {{"PC98_SCREEN", scene.device}});
    ASSERT_TRUE(tty.wait_for_key_wait());
    ASSERT_EQ(tty.pty.lflag() & kLineMode, 0u) << "not in key mode";
    ASSERT_EQ(kill(tty.pid(), SIGIO), 0);
    for (const auto end = Clock::now() + std::chrono::seconds(10); !tty.exited() && Clock::now() < end;) tty.drain(5);
    ASSERT_TRUE(tty.exited()) << "the signal was swallowed";
    EXPECT_EQ(tty.finish(), -1);  // ended by the signal, not by an exit of its own
    EXPECT_EQ(tty.pty.lflag() & kLineMode, kLineMode);
}

// A loop renames a file and a FIFO onto X.ZRV in turn while zrvl is run on it again and
// again: a run that finds the FIFO where the file was says it cannot open it, and no run
// waits on it.
TEST(ChangingInput, ANameThatBecomesAFifoNeverHangsTheRun) {
    DeviceDir scene;
    const std::string picture = tiny_zrv(0, 0, std::string("\xab\0\0\0", 4));
    const std::string target = scene.dir.file("X.ZRV"), file = scene.dir.file("x.file"),
                      fifo = scene.dir.file("x.fifo");
    write_file(target, picture);
    const pid_t renamer = start_child([&] {
        for (;;) {
            write_file(file, picture);
            if (rename(file.c_str(), target.c_str()) != 0) _exit(1);
            if (mkfifo(fifo.c_str(), 0644) != 0 || rename(fifo.c_str(), target.c_str()) != 0) _exit(1);
        }
    });
    ASSERT_GT(renamer, 0);
    constexpr int kRuns = 100;
    int hung = 0;
    for (int run = 0; run < kRuns; ++run) {
        ProcessOptions options = scene.options();
        options.time_limit = 5;  // a run that waits on the FIFO is ended, and counted
        if (run_process("zrvl", {"X.ZRV"}, options).exit_code != 0) ++hung;
    }
    kill(renamer, SIGKILL);
    finish_child(renamer);
    EXPECT_EQ(hung, 0) << "of " << kRuns << " runs";
}

}  // namespace
