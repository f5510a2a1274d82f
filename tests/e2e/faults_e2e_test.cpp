// zrvl under faults, end to end: a closed output, a palette file name that is a link or
// cannot be written, breaks and signals in key waits on a pseudo-terminal, a saver that
// hangs or is stopped, host names that are not code page 932, output before each wait.
// Each case gives its exact output, its exit code or signal, and the files it may leave.
#include "base/settings.h"
#include "base/texts.h"
#include "palette/presets.h"
#include "host/device_file.h"
#include "pc98/screen.h"
#include "support/child.h"
#include "support/cp932.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/row_name.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(10);
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideKeysLine[] = "\x1b[>1h\x1b[>5h";
constexpr char kShowKeysLine[] = "\x1b[>1l\x1b[>5l";
// A sanitizer build keeps these signals for its own reports; the cases send them from
// outside, so the program's own handling is what is tested.
const std::map<std::string, std::string> kSanitizerSignals = {
    {"ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0"}};

// A 1 x 1 zrv picture without palette at the top left.
std::string picture() { return tiny_zrv(0, 0, "abcd"); }

// The 48 bytes of a palette.
std::string palette_bytes(const Palette& palette) {
    return std::string(reinterpret_cast<const char*>(palette.rgb), sizeof palette.rgb);
}

// The names in a directory but for the screen device, sorted.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != "screen") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The device's text-screen switch: 1 while the text screen is hidden.
int text_hidden(const std::string& device) {
    const std::string bytes = read_file(device);
    if (bytes.size() != sizeof(ScreenDevice)) return -1;
    return reinterpret_cast<const ScreenDevice*>(bytes.data())->text_hidden;
}

// The device's display state as a run's end leaves it, or what differs from that.
std::string display_given_back(const std::string& device) {
    const std::string bytes = read_file(device);
    if (bytes.size() != sizeof(ScreenDevice)) return "no device";
    const auto* s = reinterpret_cast<const ScreenDevice*>(bytes.data());
    std::string wrong;
    if (s->text_hidden) wrong += " text screen off;";
    if (!s->text.function_keys_shown) wrong += " function-key line hidden;";
    if (!s->text.cursor_shown) wrong += " cursor hidden;";
    if (s->key_waiter) wrong += " waiting for a key;";
    return wrong.empty() ? "given back" : wrong;
}

// An executable shell script.
void write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// Where a program under job control sits.
enum class Seat {
    pipes,             // standard input and output are pipes, standard error too
    terminal_group,    // a pseudo-terminal, in a process group of its own: a stop stops it
    terminal_session,  // a pseudo-terminal that is its controlling terminal: Ctrl+C signals it
};

// In a forked child: the signals as a shell leaves them for a program it starts (default
// handling, nothing blocked), and no core files from the signals the cases send.
void as_from_a_shell() {
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

// zrvl started from the test in a directory on a device, as from a shell, on the seat
// given. Killed with its process group (a saver it left behind included) at the end.
class Job {
public:
    Job(Seat seat, const std::string& cwd, const std::string& device, const std::vector<std::string>& args,
        std::map<std::string, std::string> env = {})
        : device_(device) {
        env["PC98_SCREEN"] = device;
        env.insert(kSanitizerSignals.begin(), kSanitizerSignals.end());
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        ChildOptions options{.cwd = cwd};
        if (seat == Seat::pipes) {
            if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
            options.in = in[0], options.out = out[1], options.err = out[1];
        } else {
            pty_.raw_output();
            options.in = options.out = options.err = pty_.slave();
        }
        pid_ = start_child(
            [&] {
                if (seat == Seat::terminal_session) {
                    setsid();
                    ioctl(0, TIOCSCTTY, 0);  // the terminal becomes the session's
                } else {
                    setpgid(0, 0);
                }
                as_from_a_shell();
                exec_program("zrvl", args, env);
            },
            options);
        if (seat == Seat::pipes) {
            close(in[0]), close(out[1]);
            keys_ = in[1], output_ = out[0];
        } else {
            keys_ = output_ = pty_.master();
        }
    }
    ~Job() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (pid_ > 0) kill(-pid_, SIGKILL);
        if (keys_ != pty_.master()) close(keys_), close(output_);
        if (screen_) munmap(const_cast<ScreenDevice*>(screen_), sizeof(ScreenDevice));
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    pid_t pid() const { return pid_; }
    // The terminal's local modes.
    tcflag_t lflag() const { return pty_.lflag(); }
    // Reads output until all of it holds `text`; false after 10 s.
    bool read_until(const std::string& text) {
        for (auto end = Clock::now() + kTimeout; out_.find(text) == std::string::npos;) {
            if (Clock::now() > end) return false;
            drain(20);
        }
        return true;
    }
    // Takes in the output that arrives within ms milliseconds.
    void drain(int ms) {
        pollfd p{output_, POLLIN, 0};
        while (poll(&p, 1, ms) > 0) {
            char buf[4096];
            const ssize_t n = read(output_, buf, sizeof buf);
            if (n <= 0) return;
            out_.append(buf, static_cast<size_t>(n));
            ms = 0;
        }
    }
    // Waits until the device names the program as waiting for a key; false after 10 s.
    bool wait_for_key_wait() {
        for (auto end = Clock::now() + kTimeout; Clock::now() < end;) {
            drain(2);
            if (waiter() == static_cast<uint32_t>(pid_)) return true;
        }
        return false;
    }
    // The program the device names as waiting for a key, 0 for none.
    uint32_t waiter() {
        if (!screen_ && !screen_device_map_read_only(device_.c_str(), screen_).ok()) screen_ = nullptr;
        return screen_ ? screen_->key_waiter : 0;
    }
    void type(const std::string& keys) {
        ASSERT_EQ(write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Waits up to 10 s for a change of state that waitpid reports with `flags`: its
    // status, or -1. The end's output is taken in.
    int wait_status(int flags = 0) {
        for (auto end = Clock::now() + kTimeout; Clock::now() < end;) {
            drain(2);
            int status = 0;
            if (waitpid(pid_, &status, flags | WNOHANG) == pid_) {
                ended_ = WIFEXITED(status) || WIFSIGNALED(status);
                if (ended_) drain(20);
                return status;
            }
        }
        return -1;
    }
    const std::string& out() const { return out_; }

private:
    std::string device_;
    const ScreenDevice* screen_ = nullptr;
    Pty pty_;
    int keys_ = -1, output_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string out_;
};

// A directory with PIC.ZRV and the device beside it.
struct Scene {
    Scene() { write_file(dir.file("PIC.ZRV"), picture()); }
    TempDir dir;
    std::string device() const { return dir.file("screen"); }
    std::map<std::string, std::string> env() const { return {{"PC98_SCREEN", device()}}; }
};

// Runs zrvl in the directory with standard output a pipe that nobody reads, as from a
// shell; standard error is returned as `err`.
ProcessResult run_closed_output(const Scene& scene, const std::vector<std::string>& args, const std::string& input) {
    int out[2], err[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return {};
    close(out[0]);  // no reader
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    const pid_t pid = start_child(
        [&] {
            as_from_a_shell();
            exec_program("zrvl", args, scene.env());
        },
        {.in = in[0], .out = out[1], .err = err[1], .cwd = scene.dir.path});
    close(in[0]), close(out[1]), close(err[1]);
    ProcessResult result;
    char buf[4096];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) result.err.append(buf, static_cast<size_t>(n));
    close(err[0]);
    const int status = finish_child(pid);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// ---- Runs on pipes and files: output, exit code, files left --------------------------

const std::string kFound = "\"PIC.ZRV\"\n";
const std::string kLinkTarget(1040, 't');
const std::string kPicturePalette = palette_bytes(preset_palettes[kDefaultPreset]);
const std::string kUsersOwn = "the user's own PIC.RGB, of another length";

// A saver that keeps what the palette file beside its MAG file holds, as SEEN.
void write_seeing_saver(const Scene& s) { write_script(s.dir.file("seen"), "cat PIC.RGB > SEEN\n"); }

// A temporary file of zrvl's, 48 bytes, two minutes old, of a writer with the process id.
std::string write_partial_file(const Scene& s, pid_t writer) {
    const std::string name = ".partial-zrvl-" + std::to_string(writer) + "-aB3xYz";
    write_file(s.dir.file(name), std::string(48, 'p'));
    set_file_age(s.dir.file(name), 120);
    return name;
}

struct RunFault {
    const char* name;
    std::vector<std::string> args;
    std::string input = "";                    // keys on standard input
    void (*setup)(const Scene&) = nullptr;     // more files in the directory
    bool closed_output = false;                // standard output a pipe nobody reads
    bool unprivileged = false;                 // as nobody, the directory not writable
    std::string out;
    std::string err = std::string(kHideKeysLine) + kShowKeysLine;
    int exit_code = 0;
    std::vector<std::string> files = {};       // the directory afterwards, but for the device
    std::map<std::string, std::string> bytes = {};  // what some of them hold
    bool text_back_on = false;                 // -T: the text screen is on again afterwards
};

const RunFault kRunFaults[] = {
    {.name = "closed_output_run_goes_on_to_its_end",
     .args = {"-T", "-I", "PIC.ZRV"},
     .closed_output = true,
     .out = "",
     .files = {"PIC.ZRV"},
     .text_back_on = true},
    {.name = "closed_output_usage",
     .args = {"-?"},
     .closed_output = true,
     .out = "",
     .err = "",
     .files = {"PIC.ZRV"}},
    {.name = "closed_output_break",
     .args = {"-T", "-K", "PIC.ZRV"},
     .input = "\x03",
     .closed_output = true,
     .out = "",
     .exit_code = 1,
     .files = {"PIC.ZRV"},
     .text_back_on = true},
    {.name = "palette_file_link_is_replaced_not_written_through",
     .args = {"-R", "PIC.ZRV"},
     .setup = [](const Scene& s) {
         write_file(s.dir.file("TARGET"), kLinkTarget);
         symlink("TARGET", s.dir.file("PIC.RGB").c_str());
     },
     .out = kFound,
     .files = {"PIC.RGB", "PIC.ZRV", "TARGET"},
     .bytes = {{"TARGET", kLinkTarget}, {"PIC.RGB", palette_bytes(preset_palettes[kDefaultPreset])}}},
    {.name = "palette_file_dangling_link_is_replaced",
     .args = {"-R", "PIC.ZRV"},
     .setup = [](const Scene& s) { symlink("nowhere/x", s.dir.file("PIC.RGB").c_str()); },
     .out = kFound,
     .files = {"PIC.RGB", "PIC.ZRV"},
     .bytes = {{"PIC.RGB", palette_bytes(preset_palettes[kDefaultPreset])}}},
    {.name = "palette_file_that_cannot_be_created_is_passed_over",
     .args = {"-R", "PIC.ZRV"},
     .unprivileged = true,
     .out = kFound,
     .files = {"PIC.ZRV"}},
    {.name = "break_at_the_key_check_under_M_leaves_no_palette_file",
     .args = {"-M", "-K", "PIC.ZRV"},
     .input = "\x03",
     .out = kFound + text_break + "\n",
     .exit_code = 1,
     .files = {"PIC.ZRV"}},
    {.name = "break_between_P_pictures_under_E_leaves_no_palette_file",
     .args = {"-Enosaver", "-K", "TWO.P"},
     .input = "\x03",
     .setup = [](const Scene& s) { write_file(s.dir.file("TWO.P"), picture() + picture()); },
     .out = "\"TWO.P\"\n" + std::string(text_break) + "\n",
     .exit_code = 1,
     .files = {"PIC.ZRV", "TWO.P"}},
    {.name = "saver_that_is_killed_leaves_no_palette_file",
     .args = {"-E./killed", "PIC.ZRV"},
     .setup = [](const Scene& s) { write_script(s.dir.file("killed"), "kill -KILL $$\n"); },
     .out = kFound,
     .files = {"PIC.ZRV", "killed"}},
    {.name = "R_beside_a_saver_keeps_the_palette_file_for_both",
     .args = {"-R", "-E./seen", "PIC.ZRV"},
     .setup = write_seeing_saver,
     .out = kFound,
     .files = {"PIC.RGB", "PIC.ZRV", "SEEN", "seen"},
     .bytes = {{"PIC.RGB", kPicturePalette}, {"SEEN", kPicturePalette}}},
    {.name = "users_own_palette_file_comes_back_after_the_saver",
     .args = {"-E./seen", "PIC.ZRV"},
     .setup = [](const Scene& s) {
         write_seeing_saver(s);
         write_file(s.dir.file("PIC.RGB"), kUsersOwn);
     },
     .out = kFound,
     .files = {"PIC.RGB", "PIC.ZRV", "SEEN", "seen"},
     .bytes = {{"PIC.RGB", kUsersOwn}, {"SEEN", kPicturePalette}}},
    {.name = "users_own_palette_link_comes_back_after_the_saver",
     .args = {"-M", "PIC.ZRV"},
     .setup = [](const Scene& s) {
         write_file(s.dir.file("TARGET"), kLinkTarget);
         symlink("TARGET", s.dir.file("PIC.RGB").c_str());
     },
     .out = kFound,
     .files = {"PIC.MAG", "PIC.RGB", "PIC.ZRV", "TARGET"},
     .bytes = {{"TARGET", kLinkTarget}}},
    {.name = "users_own_palette_file_comes_back_after_a_break",
     .args = {"-E./seen", "-K", "PIC.ZRV"},
     .input = "\x03",
     .setup = [](const Scene& s) {
         write_seeing_saver(s);
         write_file(s.dir.file("PIC.RGB"), kUsersOwn);
     },
     .out = kFound + text_break + "\n",
     .exit_code = 1,
     .files = {"PIC.RGB", "PIC.ZRV", "seen"},
     .bytes = {{"PIC.RGB", kUsersOwn}}},
    {.name = "stale_temporary_file_of_a_killed_run_goes",
     .args = {"-R", "PIC.ZRV"},
     .setup = [](const Scene& s) { write_partial_file(s, ended_process_id()); },
     .out = kFound,
     .files = {"PIC.RGB", "PIC.ZRV"}},
    {.name = "temporary_file_of_a_running_writer_stays",
     .args = {"-R", "PIC.ZRV"},
     .setup = [](const Scene& s) { write_partial_file(s, getpid()); },
     .out = kFound,
     .files = {".partial-zrvl-" + std::to_string(getpid()) + "-aB3xYz", "PIC.RGB", "PIC.ZRV"}},
    {.name = "utf8_name_on_a_pipe_is_its_bytes",
     .args = {"\xe7\xb5\xb5"},
     .setup = [](const Scene& s) { write_file(s.dir.file("\xe7\xb5\xb5.ZRV"), picture()); },
     .out = "\"\xe7\xb5\xb5.ZRV\"\n",
     .files = {"PIC.ZRV", "\xe7\xb5\xb5.ZRV"}},
    {.name = "utf8_name_not_found_on_a_pipe_is_its_bytes",
     .args = {"\xe7\x84\xa1"},
     .out = "\"\xe7\x84\xa1.*\" : " + cp932("ファイルがみつかりません。") + "\n",
     .files = {"PIC.ZRV"}},
};

class RunFaults : public testing::TestWithParam<RunFault> {};

TEST_P(RunFaults, OutputExitCodeAndFiles) {
    const RunFault& c = GetParam();
    Scene scene;
    if (c.setup) c.setup(scene);
    ProcessResult r;
    if (c.closed_output) {
        r = run_closed_output(scene, c.args, c.input);
    } else if (c.unprivileged) {
        TempDir device_dir;  // the device writable by nobody, the picture directory not
        ASSERT_EQ(chmod(device_dir.path.c_str(), 0777), 0);
        ASSERT_EQ(chmod(scene.dir.path.c_str(), 0555), 0);
        r = run_process("zrvl", c.args,
                        {.cwd = scene.dir.path,
                         .env = {{"PC98_SCREEN", device_dir.file("screen")}},
                         .close_stdin = true,
                         .unprivileged = true});
        chmod(scene.dir.path.c_str(), 0755);
    } else {
        r = run_process("zrvl", c.args, {.cwd = scene.dir.path, .env = scene.env(), .input = c.input});
    }
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(names_in(scene.dir.path), c.files);
    for (const auto& [name, bytes] : c.bytes) {
        struct stat st;
        ASSERT_EQ(lstat(scene.dir.file(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name << " is not a plain file";
        EXPECT_EQ(read_file(scene.dir.file(name)), bytes) << name;
    }
    if (c.text_back_on) {
        EXPECT_EQ(text_hidden(scene.device()), 0) << "text screen left off";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunFaults, testing::ValuesIn(kRunFaults),
                         RowName());

// ---- Signals in a key wait on a pseudo-terminal ---------------------------------------

enum class Ending {
    by_the_signal,  // the terminal back, no palette file, then the end by the same signal
    ignored,        // the wait goes on; the run ends as usual after a key
    stops,          // the terminal back while stopped, key mode again after SIGCONT
};

struct SignalCase {
    const char* name;
    int sig;
    Ending ending;
};

const SignalCase kSignalCases[] = {
    {.name = "SIGTERM", .sig = SIGTERM, .ending = Ending::by_the_signal},
    {.name = "SIGHUP", .sig = SIGHUP, .ending = Ending::by_the_signal},
    {.name = "SIGQUIT", .sig = SIGQUIT, .ending = Ending::by_the_signal},
    {.name = "SIGUSR1", .sig = SIGUSR1, .ending = Ending::by_the_signal},
    {.name = "SIGUSR2", .sig = SIGUSR2, .ending = Ending::by_the_signal},
    {.name = "SIGALRM", .sig = SIGALRM, .ending = Ending::by_the_signal},
    {.name = "SIGBUS", .sig = SIGBUS, .ending = Ending::by_the_signal},
    {.name = "SIGSEGV", .sig = SIGSEGV, .ending = Ending::by_the_signal},
    {.name = "SIGABRT", .sig = SIGABRT, .ending = Ending::by_the_signal},
    {.name = "SIGXCPU", .sig = SIGXCPU, .ending = Ending::by_the_signal},
    {.name = "SIGPIPE", .sig = SIGPIPE, .ending = Ending::ignored},
    {.name = "SIGINT", .sig = SIGINT, .ending = Ending::ignored},
    {.name = "SIGTSTP", .sig = SIGTSTP, .ending = Ending::stops},
    {.name = "SIGTTIN", .sig = SIGTTIN, .ending = Ending::stops},
};

class KeyWaitSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(KeyWaitSignals, TerminalAndDisplayComeBackAndNoPaletteFileIsLeft) {
    const SignalCase& c = GetParam();
    Scene scene;
    Job job(Seat::terminal_group, scene.dir.path, scene.device(), {"-T", "-M", "-K", "PIC.ZRV"});
    ASSERT_TRUE(job.wait_for_key_wait()) << job.out();
    ASSERT_EQ(job.lflag() & kLineMode, 0u) << "not in key mode";
    ASSERT_TRUE(file_exists(scene.dir.file("PIC.RGB")));
    const std::string shown = std::string(kHideCursor) + kFound;
    ASSERT_EQ(kill(job.pid(), c.sig), 0);

    if (c.ending == Ending::by_the_signal) {
        const int status = job.wait_status();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
        EXPECT_EQ(job.out(), shown + kShowCursor);
        EXPECT_EQ(job.lflag() & kLineMode, kLineMode);
        EXPECT_EQ(job.waiter(), 0u) << "the device still names it as waiting for a key";
        EXPECT_EQ(display_given_back(scene.device()), "given back");
        EXPECT_EQ(names_in(scene.dir.path), std::vector<std::string>{"PIC.ZRV"});
        return;
    }
    std::string after = kShowCursor;
    if (c.ending == Ending::stops) {
        const int stopped = job.wait_status(WUNTRACED);
        ASSERT_TRUE(WIFSTOPPED(stopped) && WSTOPSIG(stopped) == c.sig) << "status " << stopped;
        job.drain(50);
        EXPECT_EQ(job.out(), shown + kShowCursor) << "cursor while stopped";
        EXPECT_EQ(job.lflag() & kLineMode, kLineMode) << "modes while stopped";
        ASSERT_EQ(kill(job.pid(), SIGCONT), 0);
        EXPECT_TRUE(job.read_until(shown + kShowCursor + kHideCursor));
        after = std::string(kShowCursor) + kHideCursor + kShowCursor;
    }
    ASSERT_TRUE(job.wait_for_key_wait()) << job.out();
    EXPECT_EQ(job.lflag() & kLineMode, 0u) << "key mode in the wait";
    job.type("x");
    const int status = job.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(job.out(), shown + after);
    EXPECT_EQ(job.lflag() & kLineMode, kLineMode);
    EXPECT_EQ(display_given_back(scene.device()), "given back");
    EXPECT_EQ(names_in(scene.dir.path), (std::vector<std::string>{"PIC.MAG", "PIC.ZRV"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, KeyWaitSignals, testing::ValuesIn(kSignalCases),
                         RowName());

// Where standard error is no terminal, the machine's sequences that show the function-key
// line and the cursor end an ending signal's output, as they end a run's.
TEST(KeyWaitEnding, ASignalOnPipesWritesTheShowSequencesAsTheEndDoes) {
    Scene scene;
    Job job(Seat::pipes, scene.dir.path, scene.device(), {"-K", "PIC.ZRV"});
    ASSERT_TRUE(job.wait_for_key_wait()) << job.out();
    ASSERT_EQ(kill(job.pid(), SIGTERM), 0);
    const int status = job.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_EQ(job.out(), std::string(kHideKeysLine) + kFound + kShowKeysLine);
    EXPECT_EQ(display_given_back(scene.device()), "given back");
}

// The device cut short under a key wait: the next look at the key buffer faults. The
// terminal comes back first, and the end is by that fault, also when giving the device
// back faults again; a palette file for the saver goes as on any ending signal.
TEST(KeyWaitEnding, TheDeviceCutShortGivesTheTerminalBackAndEndsByTheFault) {
    Scene scene;
    Job job(Seat::terminal_group, scene.dir.path, scene.device(), {"-M", "-K", "PIC.ZRV"});
    ASSERT_TRUE(job.wait_for_key_wait()) << job.out();
    ASSERT_EQ(truncate(scene.device().c_str(), 0), 0);
    const int status = job.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) << "status " << status;
    EXPECT_EQ(job.out(), std::string(kHideCursor) + kFound + kShowCursor);
    EXPECT_EQ(job.lflag() & kLineMode, kLineMode) << "terminal left in key mode";
    EXPECT_EQ(names_in(scene.dir.path), std::vector<std::string>{"PIC.ZRV"});
}

// ---- The saver on the terminal --------------------------------------------------------

// A saver that says so and then hangs.
struct HangingSaver : Scene {
    HangingSaver() { write_script(dir.file("hang"), "echo saver running\nexec sleep 1000\n"); }
};

TEST(SaverOnTheTerminal, HangingSaverIsStoppedByCtrlCAndTheRunGoesOn) {
    HangingSaver scene;
    Job job(Seat::terminal_session, scene.dir.path, scene.device(), {"-E./hang", "PIC.ZRV"});
    ASSERT_TRUE(job.read_until("saver running\n")) << job.out();
    EXPECT_EQ(job.lflag() & kLineMode, kLineMode) << "the saver runs with the terminal in its normal modes";
    job.type("\x03");
    const int status = job.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(job.out(), std::string(kHideCursor) + kFound + "saver running\n^C" + kShowCursor);
    EXPECT_EQ(names_in(scene.dir.path), (std::vector<std::string>{"PIC.ZRV", "hang"}));
}

TEST(SaverOnTheTerminal, SignalWhileTheSaverRunsLeavesNoPaletteFile) {
    HangingSaver scene;
    Job job(Seat::terminal_session, scene.dir.path, scene.device(), {"-E./hang", "PIC.ZRV"});
    ASSERT_TRUE(job.read_until("saver running\n")) << job.out();
    ASSERT_TRUE(file_exists(scene.dir.file("PIC.RGB")));
    kill(job.pid(), SIGTERM);
    const int status = job.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_EQ(job.out(), std::string(kHideCursor) + kFound + "saver running\n" + kShowCursor);
    EXPECT_EQ(names_in(scene.dir.path), (std::vector<std::string>{"PIC.ZRV", "hang"}));
}

TEST(SaverOnTheTerminal, SignalWhileTheSaverRunsPutsTheUsersPaletteFileBack) {
    HangingSaver scene;
    write_file(scene.dir.file("PIC.RGB"), kUsersOwn);
    Job job(Seat::terminal_session, scene.dir.path, scene.device(), {"-E./hang", "PIC.ZRV"});
    ASSERT_TRUE(job.read_until("saver running\n")) << job.out();
    EXPECT_EQ(read_file(scene.dir.file("PIC.RGB")), kPicturePalette) << "the saver's palette file";
    kill(job.pid(), SIGTERM);
    const int status = job.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_EQ(names_in(scene.dir.path), (std::vector<std::string>{"PIC.RGB", "PIC.ZRV", "hang"}));
    EXPECT_EQ(read_file(scene.dir.file("PIC.RGB")), kUsersOwn);
}

// SIGKILL ends a run with nothing put right: the saver's palette file stays, and the user's
// own file of that name waits beside it under the run's name, as the manual page says.
TEST(SaverOnTheTerminal, KilledOutrightWhileTheSaverRunsTheUsersPaletteFileWaitsBesideIt) {
    HangingSaver scene;
    write_file(scene.dir.file("PIC.RGB"), kUsersOwn);
    Job job(Seat::terminal_session, scene.dir.path, scene.device(), {"-E./hang", "PIC.ZRV"});
    ASSERT_TRUE(job.read_until("saver running\n")) << job.out();
    const std::string kept = ".PIC.RGB.zrvl-" + std::to_string(job.pid());
    kill(job.pid(), SIGKILL);
    const int status = job.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_EQ(names_in(scene.dir.path), (std::vector<std::string>{kept, "PIC.RGB", "PIC.ZRV", "hang"}));
    EXPECT_EQ(read_file(scene.dir.file(kept)), kUsersOwn);
    EXPECT_EQ(read_file(scene.dir.file("PIC.RGB")), kPicturePalette);
}

TEST(SaverOnTheTerminal, KeyModeComesBackWhenTheSaverReturns) {
    Scene scene;
    write_script(scene.dir.file("quick"), "exit 0\n");
    write_file(scene.dir.file("TWO.ZRV"), picture());
    Job job(Seat::terminal_group, scene.dir.path, scene.device(), {"-E./quick", "-K", "PIC.ZRV", "TWO.ZRV"});
    ASSERT_TRUE(job.wait_for_key_wait());
    job.type("x");  // the saver runs for PIC.ZRV, then TWO.ZRV waits
    ASSERT_TRUE(job.read_until("\"TWO.ZRV\"\n")) << job.out();
    ASSERT_TRUE(job.wait_for_key_wait());
    EXPECT_EQ(job.lflag() & kLineMode, 0u);
    job.type("\x03");
    const int status = job.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(names_in(scene.dir.path), (std::vector<std::string>{"PIC.ZRV", "TWO.ZRV", "quick"}));
}

// ---- Output before each wait ----------------------------------------------------------

TEST(OutputBeforeEachWait, EveryPicturesLinesArriveBeforeItsWait) {
    Scene scene;
    write_file(scene.dir.file("TWO.P"), picture() + tiny_zrv(1, 2, "efgh"));
    Job job(Seat::pipes, scene.dir.path, scene.device(), {"-K", "-I", "TWO.P"});
    const std::string type = std::string(text_type_label) + text_type_zrv;
    const std::string first = std::string(kHideKeysLine) + "\"TWO.P\"\n" + type + "Size     :   8 *   1\n\n";
    ASSERT_TRUE(job.wait_for_key_wait());
    job.drain(50);
    EXPECT_EQ(job.out(), first);
    job.type("a");
    ASSERT_TRUE(job.read_until(first + type + "Size     :   8 *   1\n\n")) << job.out();
    ASSERT_TRUE(job.wait_for_key_wait());  // after the second picture
    job.type("b");
    ASSERT_TRUE(job.wait_for_key_wait());  // after the file
    job.type("c");
    const int status = job.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(job.out(), first + type + "Size     :   8 *   1\n\n" + kShowKeysLine);
}

// ---- Host names on a terminal ---------------------------------------------------------

struct NameCase {
    const char* name;
    std::string file;      // the host's name of the picture file, "" for none
    std::string argument;  // the file argument
    std::string shown;     // the line the terminal shows, UTF-8
};

const NameCase kNameCases[] = {
    {.name = "utf8_found", .file = "\xe7\xb5\xb5.ZRV", .argument = "*.ZRV", .shown = "\"PIC.ZRV\"\n\"絵.ZRV\"\n"},
    {.name = "utf8_not_found", .file = "", .argument = "無", .shown = "\"無.*\" : ファイルがみつかりません。\n"},
    {.name = "code_page_932_found", .file = "\x83\x41.ZRV", .argument = "\x83\x41.ZRV", .shown = "\"ア.ZRV\"\n"},
    {.name = "neither_keeps_its_bytes", .file = "\xff.ZRV", .argument = "\xff.ZRV", .shown = "\"\xff.ZRV\"\n"},
    {.name = "control_characters_cannot_steer_the_terminal",
     .file = "a\x1b[2J\x9b.ZRV",
     .argument = "a*",
     .shown = "\"A?[2J?.ZRV\"\n"},
    {.name = "eight_bit_controls_in_utf8_neither",
     .file = "b\xc2\x9b" "2J.ZRV",
     .argument = "b*",
     .shown = "\"B?2J.ZRV\"\n"},
};

class NamesOnATerminal : public testing::TestWithParam<NameCase> {};

TEST_P(NamesOnATerminal, ShowAsTheHostHasThemAndTheTextStaysReadable) {
    const NameCase& c = GetParam();
    Scene scene;
    if (!c.file.empty()) write_file(scene.dir.file(c.file), picture());
    Job job(Seat::terminal_group, scene.dir.path, scene.device(), {c.argument});
    const int status = job.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(job.out(), kHideCursor + c.shown + kShowCursor);
}

INSTANTIATE_TEST_SUITE_P(Names, NamesOnATerminal, testing::ValuesIn(kNameCases),
                         RowName());

}  // namespace
