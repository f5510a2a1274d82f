// The loader takes keys from the device's key buffer beside the terminal, driven by
// `pc98screen key`; zrvl on a pseudo-terminal.
#include "base/texts.h"
#include "support/console_texts.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/device_dir.h"
#include "support/pty.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A device directory with A.ZRV and B.ZRV, and zrvl on a terminal there.
struct KeyRun {
    KeyRun() {
        const std::string picture = tiny_zrv(0, 0, std::string("\xab\0\0\0", 4));
        write_file(dir.dir.file("A.ZRV"), picture);
        write_file(dir.dir.file("B.ZRV"), picture);
    }
    ProcessResult screen(const std::vector<std::string>& args) const { return dir.run("pc98screen", args); }
    KeyQueue& keys() { return dir.screen().keys; }
    // Starts zrvl on the terminal.
    void start(const std::vector<std::string>& args) {
        tty.start("zrvl", args, dir.dir.path, {{"PC98_SCREEN", dir.device}});
    }
    DeviceDir dir;
    TerminalProgram tty;
};


struct WaitKeyCase {
    const char* name;
    std::vector<std::string> key_args;  // pc98screen key ...
    int exit_code;
};

class KeyBufferEndsAWait : public testing::TestWithParam<WaitKeyCase> {};

TEST_P(KeyBufferEndsAWait, KeyFromAScriptEndsTheWaitCtrlCBreaks) {
    const WaitKeyCase& c = GetParam();
    KeyRun run;
    run.start({"-K", "A.ZRV"});
    ASSERT_TRUE(run.tty.wait_for_key_wait());
    EXPECT_EQ(run.screen({"status"}).out.find("waiting_for_key: yes\n") != std::string::npos, true);
    const ProcessResult key = run.screen(c.key_args);
    EXPECT_EQ(key.exit_code, 0) << key.err;
    EXPECT_EQ(run.tty.finish(), c.exit_code);
    EXPECT_EQ(run.tty.out().find(kBreakOnTty) != std::string::npos, c.exit_code == 1) << run.tty.out();
    EXPECT_EQ(run.dir.screen().key_waiter, 0u);
    EXPECT_NE(run.screen({"status"}).out.find("waiting_for_key: no\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyBufferEndsAWait,
                         testing::Values(WaitKeyCase{.name = "a_letter", .key_args = {"key", "x"}, .exit_code = 0},
                                         WaitKeyCase{.name = "enter_by_code", .key_args = {"key", "--code", "13"},
                                                     .exit_code = 0},
                                         WaitKeyCase{.name = "ctrl_c_by_code", .key_args = {"key", "--code", "3"},
                                                     .exit_code = 1},
                                         WaitKeyCase{.name = "stop_by_name", .key_args = {"key", "--name", "stop"},
                                                     .exit_code = 1}),
                         RowName());

// Keys waiting in the buffer when a wait begins are dropped, as the terminal's are.
TEST(KeyBuffer, AWaitDropsKeysTypedAheadCtrlCIncluded) {
    KeyRun run;
    ASSERT_EQ(run.screen({"key", "\x03x"}).exit_code, 0);
    run.start({"-K", "A.ZRV"});
    ASSERT_TRUE(run.tty.wait_for_key_wait());
    EXPECT_EQ(key_queue_count(run.keys()), 0);
    ASSERT_EQ(run.screen({"key", "y"}).exit_code, 0);
    EXPECT_EQ(run.tty.finish(), 0);
    EXPECT_EQ(run.tty.out().find(kBreakOnTty), std::string::npos) << run.tty.out();
}

struct PollCase {
    const char* name;
    const char* queued;
    int exit_code;
    bool b_shown;
};

class KeyBufferPoll : public testing::TestWithParam<PollCase> {};

// Without -K each file is followed by a look at the waiting keys: Ctrl+C breaks, others
// are dropped, one a file; the end of the run empties the buffer.
TEST_P(KeyBufferPoll, CtrlCBreaksOtherKeysAreDroppedTheEndEmptiesTheBuffer) {
    const PollCase& c = GetParam();
    KeyRun run;
    ASSERT_EQ(run.screen({"key", c.queued}).exit_code, 0);
    run.start({"A.ZRV", "B.ZRV"});
    EXPECT_EQ(run.tty.finish(), c.exit_code);
    EXPECT_EQ(run.tty.out().find("\"B.ZRV\"") != std::string::npos, c.b_shown) << run.tty.out();
    EXPECT_EQ(run.tty.out().find(kBreakOnTty) != std::string::npos, c.exit_code == 1) << run.tty.out();
    EXPECT_EQ(key_queue_count(run.keys()), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyBufferPoll,
                         testing::Values(PollCase{.name = "ctrl_c_breaks_after_a", .queued = "\x03", .exit_code = 1,
                                                  .b_shown = false},
                                         PollCase{.name = "x_dropped_then_ctrl_c_after_b", .queued = "x\x03",
                                                  .exit_code = 1, .b_shown = true},
                                         PollCase{.name = "other_keys_dropped", .queued = "xyzw", .exit_code = 0,
                                                  .b_shown = true}),
                         RowName());

// A key on the terminal and Ctrl+C in the buffer, both waiting: the poll sees the break.
TEST(KeyBuffer, APollSeesCtrlCInTheBufferBesideATerminalKey) {
    KeyRun run;
    ASSERT_EQ(run.screen({"key", "--code", "3"}).exit_code, 0);
    run.tty.pty.set_single_keys();
    ASSERT_TRUE(run.tty.pty.type("x"));
    run.start({"A.ZRV", "B.ZRV"});
    EXPECT_EQ(run.tty.finish(), 1);
    EXPECT_EQ(run.tty.out().find("\"B.ZRV\""), std::string::npos) << run.tty.out();
}

// A script that waits for the count of waits begun to reach the next number, with
// waiting_for_key true, and then puts one key, answers each wait once: a .P file's last
// picture wait and the file's own wait follow at once, with waiting_for_key true between.
TEST(KeyBuffer, AScriptAnswersEachWaitOnceByTheCountOfWaits) {
    KeyRun run;
    const std::string picture = tiny_zrv(0, 0, std::string("\xab\0\0\0", 4));
    write_file(run.dir.dir.file("TWO.P"), picture + picture);
    run.start({"-K", "TWO.P"});
    int answered = 0;
    while (run.tty.wait_for_key_wait()) {
        const nlohmann::json status = nlohmann::json::parse(run.screen({"status", "--json"}).out);
        if (!status["waiting_for_key"].get<bool>() || status["key_waits"].get<int>() != answered + 1) continue;
        ASSERT_EQ(run.screen({"key", "x"}).exit_code, 0);
        ++answered;
    }
    EXPECT_EQ(run.tty.finish(), 0);
    EXPECT_EQ(answered, 3) << "a wait after each picture and one after the file";
}

TEST(Pc98ScreenKey, AFullBufferTakesSixteenAndSaysSo) {
    KeyRun run;
    const ProcessResult r = run.screen({"key", "abcdefghijklmnopq"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "pc98screen: the key buffer is full: 16 of 17 keys put in\n");
    EXPECT_EQ(key_queue_count(run.keys()), 16);
    EXPECT_EQ(key_queue_take(run.keys()), 'a');
    EXPECT_NE(run.screen({"status"}).out.find("keys_waiting: 15\n"), std::string::npos);
}

TEST(Pc98ScreenKey, BadArgumentsPutNoKey) {
    KeyRun run;
    const std::vector<std::vector<std::string>> cases = {
        {"key"}, {"key", "--code"}, {"key", "--code", "256"}, {"key", "--code", "-1"},
        {"key", "--code", "3x"}, {"key", "a", "b"},
    };
    for (const auto& args : cases) {
        const ProcessResult r = run.screen(args);
        EXPECT_EQ(r.exit_code, 2) << args.size();
        EXPECT_NE(r.err.find("usage: pc98screen"), std::string::npos) << r.err;
        EXPECT_EQ(key_queue_count(run.keys()), 0);
    }
}

}  // namespace
