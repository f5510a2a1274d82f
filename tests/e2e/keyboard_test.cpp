// Keys during a picture run, end to end: zrvl on a pseudo-terminal as a person types, and
// driven by a script on a pipe.
#include "base/texts.h"
#include "support/console_texts.h"
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {


// One 1 x 1 zrv picture without palette at the top left.
std::string zrv_picture() { return tiny_zrv(0, 0, std::string("\xab\0\0\0", 4)); }

// The name of the .P file of n pictures.
std::string p_file(int n) { return std::string("P") + std::to_string(n) + ".P"; }

// A picture directory with A.ZRV, B.ZRV and a .P file of n pictures for each n asked for.
struct Pictures {
    explicit Pictures(const std::vector<int>& p_sizes = {}) {
        write_file(place.dir.file("A.ZRV"), zrv_picture());
        write_file(place.dir.file("B.ZRV"), zrv_picture());
        for (int n : p_sizes) {
            std::string body;
            for (int i = 0; i < n; ++i) body += zrv_picture();
            write_file(place.dir.file(p_file(n)), body);
        }
    }
    // Runs zrvl with a time limit, so that a hang fails instead of blocking; the input on
    // a pipe, or standard input on /dev/null.
    ProcessResult zrvl(const std::vector<std::string>& args, const std::string& input = "",
                       bool close_stdin = false) const {
        ProcessOptions options = place.options(input);
        options.close_stdin = close_stdin;
        options.time_limit = 10;
        return run_process("zrvl", args, options);
    }
    // The display state as pc98screen status reports it.
    std::string status() const { return place.run("pc98screen", {"status"}).out; }
    // Starts zrvl in the directory on a terminal.
    void start(TerminalProgram& tty, const std::vector<std::string>& args) const {
        tty.start("zrvl", args, place.dir.path, {{"PC98_SCREEN", place.device}});
    }
    DeviceDir place;
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct WaitingKeyCase {
    const char* name;
    const char* typed_ahead;
    int exit_code;
    bool b_shown;
};

class TtyWaitingKey : public ::testing::TestWithParam<WaitingKeyCase> {};

// Without -K each file is followed by a look for a waiting key: Ctrl+C breaks, others are dropped.
TEST_P(TtyWaitingKey, WithoutWaitAWaitingKeyIsTakenAfterEachFile) {
    const WaitingKeyCase& c = GetParam();
    Pictures pictures;
    TerminalProgram tty;
    ASSERT_TRUE(tty.pty.ok());
    tty.pty.set_single_keys();
    const tcflag_t before = tty.pty.lflag();
    ASSERT_TRUE(tty.pty.type(c.typed_ahead));
    pictures.start(tty, {"A.ZRV", "B.ZRV"});
    EXPECT_EQ(tty.finish(), c.exit_code);
    const std::string& out = tty.out();
    EXPECT_NE(out.find("\"A.ZRV\""), std::string::npos) << out;
    EXPECT_EQ(out.find("\"B.ZRV\"") != std::string::npos, c.b_shown) << out;
    EXPECT_EQ(out.find(kBreakOnTty) != std::string::npos, c.exit_code == 1) << out;
    EXPECT_EQ(tty.pty.lflag(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TtyWaitingKey,
    ::testing::Values(
        WaitingKeyCase{.name = "ctrl_c_breaks_after_a", .typed_ahead = "\x03", .exit_code = 1, .b_shown = false},
        WaitingKeyCase{.name = "x_dropped_ctrl_c_breaks_after_b", .typed_ahead = "x\x03", .exit_code = 1,
                       .b_shown = true},
        WaitingKeyCase{.name = "x_dropped_the_run_goes_on", .typed_ahead = "x", .exit_code = 0, .b_shown = true},
        WaitingKeyCase{.name = "no_key", .typed_ahead = "", .exit_code = 0, .b_shown = true}),
    RowName());

struct FreshKeyCase {
    const char* name;
    char key;
    int exit_code;
};

class TtyFreshKey : public ::testing::TestWithParam<FreshKeyCase> {};

// Under -K the terminal gives single keys while zrvl waits, and is back in line mode afterwards.
TEST_P(TtyFreshKey, WaitTakesAFreshKeyAndRestoresTheTerminal) {
    if (!can_watch_processes()) GTEST_SKIP() << "no /proc/<pid>/syscall";
    const FreshKeyCase& c = GetParam();
    Pictures pictures;
    TerminalProgram tty;
    ASSERT_TRUE(tty.pty.ok());
    ASSERT_EQ(tty.pty.lflag() & kLineMode, kLineMode);
    pictures.start(tty, {"-K", "A.ZRV"});
    ASSERT_TRUE(tty.wait_for_key_wait());
    EXPECT_EQ(tty.pty.lflag() & kLineMode, 0u);
    tty.answer_wait(c.key);
    EXPECT_EQ(tty.finish(), c.exit_code);
    EXPECT_NE(tty.out().find("\"A.ZRV\""), std::string::npos);
    EXPECT_EQ(tty.out().find(kBreakOnTty) != std::string::npos, c.exit_code == 1) << tty.out();
    EXPECT_EQ(tty.pty.lflag() & kLineMode, kLineMode);
}

INSTANTIATE_TEST_SUITE_P(Keys, TtyFreshKey,
                         ::testing::Values(FreshKeyCase{.name = "ctrl_c_breaks", .key = '\x03', .exit_code = 1},
                                           FreshKeyCase{.name = "space_goes_on", .key = ' ', .exit_code = 0}),
                         RowName());

TEST(TtyKeys, WaitDiscardsKeysTypedAheadCtrlCIncluded) {
    if (!can_watch_processes()) GTEST_SKIP() << "no /proc/<pid>/syscall";
    Pictures pictures;
    TerminalProgram tty;
    ASSERT_TRUE(tty.pty.ok());
    tty.pty.set_single_keys();
    ASSERT_TRUE(tty.pty.type("\x03x"));  // typed while the picture was drawn
    pictures.start(tty, {"-K", "A.ZRV"});
    ASSERT_TRUE(tty.wait_for_key_wait());
    EXPECT_EQ(tty.pty.waiting_input(), 0);
    tty.answer_wait('y');
    EXPECT_EQ(tty.finish(), 0);
    EXPECT_EQ(tty.out().find(kBreakOnTty), std::string::npos) << tty.out();
}

TEST(TtyKeys, PFileOfNPicturesAsksForNPlusOneKeys) {
    if (!can_watch_processes()) GTEST_SKIP() << "no /proc/<pid>/syscall";
    for (int n : {1, 3}) {
        Pictures pictures({n});
        TerminalProgram tty;
        ASSERT_TRUE(tty.pty.ok());
        pictures.start(tty, {"-K", p_file(n)});
        int keys = 0;
        while (keys < n + 5 && tty.wait_for_key_wait()) {
            tty.answer_wait('k');
            ++keys;
        }
        EXPECT_EQ(keys, n + 1) << n << " pictures";
        EXPECT_EQ(tty.finish(), 0);
    }
}

struct ScriptCase {
    const char* name;
    const char* input;
    bool close_stdin;
    size_t pictures_shown;  // of the three: two in P2.P, one in B.ZRV
    int exit_code;
};

class ScriptedKeys : public ::testing::TestWithParam<ScriptCase> {};

// -K over P2.P and B.ZRV waits four times: after each picture of P2.P, after each file.
TEST_P(ScriptedKeys, KeysFromAPipeDriveTheWaitsAndEndOfInputGoesOn) {
    const ScriptCase& c = GetParam();
    Pictures pictures({2});
    ProcessResult r = pictures.zrvl({"-K", "-I", "P2.P", "B.ZRV"}, c.input, c.close_stdin);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.input;
    EXPECT_EQ(count(r.out, "Size     :"), c.pictures_shown) << c.input;
    EXPECT_EQ(r.out.find("\"B.ZRV\"") != std::string::npos, c.pictures_shown == 3) << c.input;
    EXPECT_EQ(r.out.find(std::string(text_break) + "\n") != std::string::npos, c.exit_code == 1) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScriptedKeys,
    ::testing::Values(
        ScriptCase{.name = "ctrl_c_at_the_first_wait", .input = "\x03", .close_stdin = false, .pictures_shown = 1,
                   .exit_code = 1},
        ScriptCase{.name = "ctrl_c_at_the_second_wait", .input = "a\x03", .close_stdin = false,
                   .pictures_shown = 2, .exit_code = 1},
        ScriptCase{.name = "ctrl_c_at_the_last_wait", .input = "abc\x03", .close_stdin = false,
                   .pictures_shown = 3, .exit_code = 1},
        ScriptCase{.name = "a_key_for_every_wait", .input = "abcd", .close_stdin = false, .pictures_shown = 3,
                   .exit_code = 0},
        ScriptCase{.name = "input_ends_and_the_run_goes_on", .input = "ab", .close_stdin = false,
                   .pictures_shown = 3, .exit_code = 0},
        ScriptCase{.name = "a_closed_pipe", .input = "", .close_stdin = false, .pictures_shown = 3,
                   .exit_code = 0},
        ScriptCase{.name = "dev_null", .input = "", .close_stdin = true, .pictures_shown = 3, .exit_code = 0}),
    RowName());

struct PollKeyCase {
    const char* name;
    const char* input;
    bool b_shown;
    int exit_code;
};

class ScriptedKeysWithoutWait : public ::testing::TestWithParam<PollKeyCase> {};

TEST_P(ScriptedKeysWithoutWait, AWaitingCtrlCBreaksAndOtherKeysAreDropped) {
    const PollKeyCase& c = GetParam();
    Pictures pictures;
    ProcessResult r = pictures.zrvl({"A.ZRV", "B.ZRV"}, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out.find("\"B.ZRV\"") != std::string::npos, c.b_shown);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScriptedKeysWithoutWait,
    ::testing::Values(PollKeyCase{.name = "ctrl_c_breaks_after_a", .input = "\x03", .b_shown = false, .exit_code = 1},
                      PollKeyCase{.name = "x_dropped_ctrl_c_breaks_after_b", .input = "x\x03", .b_shown = true,
                                  .exit_code = 1},
                      PollKeyCase{.name = "other_keys_dropped", .input = "xy", .b_shown = true, .exit_code = 0},
                      PollKeyCase{.name = "no_keys", .input = "", .b_shown = true, .exit_code = 0}),
    RowName());

struct TextBackCase {
    const char* name;
    std::vector<std::string> args;
    const char* input;
    int exit_code;
};

class RunEndAfterT : public ::testing::TestWithParam<TextBackCase> {};

TEST_P(RunEndAfterT, TextScreenIsBackOn) {
    const TextBackCase& c = GetParam();
    Pictures pictures;
    ProcessResult r = pictures.zrvl(c.args, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code);
    const std::string status = pictures.status();
    EXPECT_NE(status.find("text: on\n"), std::string::npos) << status;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunEndAfterT,
    ::testing::Values(TextBackCase{.name = "after_the_run", .args = {"-T", "A.ZRV"}, .input = "", .exit_code = 0},
                      TextBackCase{.name = "after_a_break", .args = {"-T", "-K", "A.ZRV"}, .input = "\x03",
                                   .exit_code = 1}),
    RowName());

TEST(RunEnd, TextScreenIsOffWhileWaitingUnderT) {
    if (!can_watch_processes()) GTEST_SKIP() << "no /proc/<pid>/syscall";
    Pictures pictures;
    TerminalProgram tty;
    ASSERT_TRUE(tty.pty.ok());
    pictures.start(tty, {"-T", "-K", "A.ZRV"});
    ASSERT_TRUE(tty.wait_for_key_wait());
    EXPECT_NE(pictures.status().find("text: off\n"), std::string::npos);
    tty.answer_wait('k');
    EXPECT_EQ(tty.finish(), 0);
    EXPECT_NE(pictures.status().find("text: on\n"), std::string::npos);
}

}  // namespace
