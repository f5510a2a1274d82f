// Keys during a picture run, end to end: zrvl on a pseudo-terminal as a person types, and
// driven by a script on a pipe.
#include "base/texts.h"
#include "support/picture_bytes.h"
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(10);
constexpr tcflag_t kLineMode = ICANON | ECHO | ISIG;
const std::string kBreakOnTty = "\r\n中断します。\r\n";  // UTF-8, newlines as the terminal shows them

// One 1 x 1 zrv picture without palette at the top left.
std::string zrv_picture() { return tiny_zrv(0, 0, std::string("\xab\0\0\0", 4)); }

// A picture directory with A.ZRV, B.ZRV and a .P file of n pictures for each n asked for.
struct Pictures {
    explicit Pictures(std::vector<int> p_sizes = {}) {
        write_file(dir.file("A.ZRV"), zrv_picture());
        write_file(dir.file("B.ZRV"), zrv_picture());
        for (int n : p_sizes) {
            std::string body;
            for (int i = 0; i < n; ++i) body += zrv_picture();
            write_file(dir.file("P" + std::to_string(n) + ".P"), body);
        }
    }
    ProcessOptions options(const std::string& input = "", bool close_stdin = false) const {
        ProcessOptions o;
        o.cwd = dir.path;
        o.env["PC98_SCREEN"] = dir.file("screen");
        o.input = input;
        o.close_stdin = close_stdin;
        return o;
    }
    // Runs zrvl with a time limit, so that a hang fails instead of blocking.
    ProcessResult zrvl(const std::vector<std::string>& args, const std::string& input = "",
                       bool close_stdin = false) const {
        std::vector<std::string> all{"10", bin_path("zrvl")};
        all.insert(all.end(), args.begin(), args.end());
        return run_process("/usr/bin/timeout", all, options(input, close_stdin));
    }
    TempDir dir;
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// zrvl on a pseudo-terminal: standard input, output and error are its slave side.
class TtyRun {
public:
    TtyRun() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    }
    ~TtyRun() {
        if (pid_ > 0 && !exited()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return slave_ >= 0; }

    // As a program that left the terminal in single-key mode: keys typed now stay waiting as bytes.
    void set_single_keys() {
        termios t;
        tcgetattr(slave_, &t);
        t.c_lflag &= ~kLineMode;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(slave_, TCSANOW, &t);
    }
    tcflag_t lflag() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t.c_lflag;
    }
    // Bytes typed and not yet read by anyone.
    int waiting_input() const {
        int n = -1;
        ioctl(slave_, TIOCINQ, &n);
        return n;
    }
    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), (ssize_t)keys.size()); }

    void start(const Pictures& pictures, const std::vector<std::string>& args) {
        std::string program = bin_path("zrvl");
        std::vector<std::string> strings{program};
        strings.insert(strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : strings) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::string screen = pictures.dir.file("screen");
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            dup2(slave_, 0), dup2(slave_, 1), dup2(slave_, 2);
            close(slave_), close(master_);
            if (chdir(pictures.dir.path.c_str()) != 0) _exit(126);
            setenv("PC98_SCREEN", screen.c_str(), 1);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }

    // Reads the terminal's output that has arrived within ms milliseconds.
    void drain(int ms) {
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, ms) > 0) {
            char buf[4096];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return;
            out_.append(buf, static_cast<size_t>(n));
            ms = 0;
        }
    }
    bool exited() {
        if (!done_ && waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
        return done_;
    }
    // Waits until zrvl sits in a read of its standard input: a key wait. False once it has ended.
    bool wait_for_key_wait() {
        for (auto end = Clock::now() + kTimeout; Clock::now() < end;) {
            drain(1);
            if (exited()) return false;
            if (in_read_of_stdin()) return true;
        }
        ADD_FAILURE() << "zrvl neither waited for a key nor ended";
        return false;
    }
    // Types one key into a key wait and waits until the read has taken it.
    void answer_wait(char key) {
        long before = reads_done();
        type(std::string(1, key));
        for (auto end = Clock::now() + kTimeout; Clock::now() < end && reads_done() == before && !exited();)
            drain(1);
    }
    // Waits for the end (killing zrvl after the time limit); its exit code, or -1.
    int finish() {
        for (auto end = Clock::now() + kTimeout; Clock::now() < end && !exited();) drain(5);
        if (!exited()) {
            kill(pid_, SIGKILL);
            return -1;
        }
        drain(5);
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    const std::string& out() const { return out_; }

private:
    // The process is blocked in read(0, ...), as /proc tells.
    bool in_read_of_stdin() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
        long nr = -1;
        std::string fd;
        in >> nr >> fd;
        return nr == SYS_read && fd == "0x0";
    }
    // Read calls the process has completed.
    long reads_done() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/io");
        std::string key;
        long value;
        while (in >> key >> value)
            if (key == "syscr:") return value;
        return -1;
    }
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    int status_ = 0;
    bool done_ = false;
    std::string out_;
};

// /proc tells whether a process waits in a read: needed to type as a person does, after the wait began.
bool can_watch_processes() {
    std::ifstream syscall("/proc/self/syscall"), io("/proc/self/io");
    return syscall.good() && io.good();
}

struct WaitingKeyCase {
    const char* typed_ahead;
    int exit_code;
    bool b_shown;
};

class TtyWaitingKey : public ::testing::TestWithParam<WaitingKeyCase> {};

// Without -K each file is followed by a look for a waiting key: Ctrl+C breaks, others are dropped.
TEST_P(TtyWaitingKey, WithoutWaitAWaitingKeyIsTakenAfterEachFile) {
    const WaitingKeyCase& c = GetParam();
    Pictures pictures;
    TtyRun tty;
    ASSERT_TRUE(tty.ok());
    tty.set_single_keys();
    tcflag_t before = tty.lflag();
    tty.type(c.typed_ahead);
    tty.start(pictures, {"A.ZRV", "B.ZRV"});
    EXPECT_EQ(tty.finish(), c.exit_code);
    const std::string& out = tty.out();
    EXPECT_NE(out.find("\"A.ZRV\""), std::string::npos) << out;
    EXPECT_EQ(out.find("\"B.ZRV\"") != std::string::npos, c.b_shown) << out;
    EXPECT_EQ(out.find(kBreakOnTty) != std::string::npos, c.exit_code == 1) << out;
    EXPECT_EQ(tty.lflag(), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, TtyWaitingKey,
                         ::testing::Values(WaitingKeyCase{"\x03", 1, false},    // breaks after A
                                           WaitingKeyCase{"x\x03", 1, true},    // x dropped, breaks after B
                                           WaitingKeyCase{"x", 0, true},        // dropped, the run goes on
                                           WaitingKeyCase{"", 0, true}));

struct FreshKeyCase {
    char key;
    int exit_code;
};

class TtyFreshKey : public ::testing::TestWithParam<FreshKeyCase> {};

// Under -K the terminal gives single keys while zrvl waits, and is back in line mode afterwards.
TEST_P(TtyFreshKey, WaitTakesAFreshKeyAndRestoresTheTerminal) {
    if (!can_watch_processes()) GTEST_SKIP() << "no /proc/<pid>/syscall";
    const FreshKeyCase& c = GetParam();
    Pictures pictures;
    TtyRun tty;
    ASSERT_TRUE(tty.ok());
    ASSERT_EQ(tty.lflag() & kLineMode, kLineMode);
    tty.start(pictures, {"-K", "A.ZRV"});
    ASSERT_TRUE(tty.wait_for_key_wait());
    EXPECT_EQ(tty.lflag() & kLineMode, 0u);
    tty.answer_wait(c.key);
    EXPECT_EQ(tty.finish(), c.exit_code);
    EXPECT_NE(tty.out().find("\"A.ZRV\""), std::string::npos);
    EXPECT_EQ(tty.out().find(kBreakOnTty) != std::string::npos, c.exit_code == 1) << tty.out();
    EXPECT_EQ(tty.lflag() & kLineMode, kLineMode);
}

INSTANTIATE_TEST_SUITE_P(Keys, TtyFreshKey, ::testing::Values(FreshKeyCase{'\x03', 1}, FreshKeyCase{' ', 0}));

TEST(TtyKeys, WaitDiscardsKeysTypedAheadCtrlCIncluded) {
    if (!can_watch_processes()) GTEST_SKIP() << "no /proc/<pid>/syscall";
    Pictures pictures;
    TtyRun tty;
    ASSERT_TRUE(tty.ok());
    tty.set_single_keys();
    tty.type("\x03x");  // typed while the picture was drawn
    tty.start(pictures, {"-K", "A.ZRV"});
    ASSERT_TRUE(tty.wait_for_key_wait());
    EXPECT_EQ(tty.waiting_input(), 0);
    tty.answer_wait('y');
    EXPECT_EQ(tty.finish(), 0);
    EXPECT_EQ(tty.out().find(kBreakOnTty), std::string::npos) << tty.out();
}

TEST(TtyKeys, PFileOfNPicturesAsksForNPlusOneKeys) {
    if (!can_watch_processes()) GTEST_SKIP() << "no /proc/<pid>/syscall";
    for (int n : {1, 3}) {
        Pictures pictures({n});
        TtyRun tty;
        ASSERT_TRUE(tty.ok());
        tty.start(pictures, {"-K", "P" + std::to_string(n) + ".P"});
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

INSTANTIATE_TEST_SUITE_P(Keys, ScriptedKeys,
                         ::testing::Values(ScriptCase{"\x03", false, 1, 1}, ScriptCase{"a\x03", false, 2, 1},
                                           ScriptCase{"abc\x03", false, 3, 1}, ScriptCase{"abcd", false, 3, 0},
                                           ScriptCase{"ab", false, 3, 0},   // input ends: the run goes on
                                           ScriptCase{"", false, 3, 0},     // a closed pipe
                                           ScriptCase{"", true, 3, 0}));    // /dev/null

TEST(ScriptedKeysWithoutWait, AWaitingCtrlCBreaksAndOtherKeysAreDropped) {
    Pictures pictures;
    struct {
        const char* input;
        bool b_shown;
        int exit_code;
    } cases[] = {{"\x03", false, 1}, {"x\x03", true, 1}, {"xy", true, 0}, {"", true, 0}};
    for (const auto& c : cases) {
        ProcessResult r = pictures.zrvl({"A.ZRV", "B.ZRV"}, c.input);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.input;
        EXPECT_EQ(r.out.find("\"B.ZRV\"") != std::string::npos, c.b_shown) << c.input;
    }
}

TEST(RunEnd, TextScreenIsBackOnAfterT) {
    Pictures pictures;
    struct {
        std::vector<std::string> args;
        const char* input;
        int exit_code;
    } cases[] = {{{"-T", "A.ZRV"}, "", 0}, {{"-T", "-K", "A.ZRV"}, "\x03", 1}};
    for (const auto& c : cases) {
        ProcessResult r = pictures.zrvl(c.args, c.input);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[1];
        ProcessResult status = run_process("pc98screen", {"status"}, pictures.options());
        EXPECT_NE(status.out.find("text: on\n"), std::string::npos) << status.out;
    }
}

TEST(RunEnd, TextScreenIsOffWhileWaitingUnderT) {
    if (!can_watch_processes()) GTEST_SKIP() << "no /proc/<pid>/syscall";
    Pictures pictures;
    TtyRun tty;
    ASSERT_TRUE(tty.ok());
    tty.start(pictures, {"-T", "-K", "A.ZRV"});
    ASSERT_TRUE(tty.wait_for_key_wait());
    EXPECT_NE(run_process("pc98screen", {"status"}, pictures.options()).out.find("text: off\n"), std::string::npos);
    tty.answer_wait('k');
    EXPECT_EQ(tty.finish(), 0);
    EXPECT_NE(run_process("pc98screen", {"status"}, pictures.options()).out.find("text: on\n"), std::string::npos);
}

}  // namespace
