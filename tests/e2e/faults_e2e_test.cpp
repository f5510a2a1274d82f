// zrvl under faults, end to end: a closed output, a palette file name that is a link or
// cannot be written, breaks and signals in key waits on a pseudo-terminal, a saver that
// hangs or is stopped, host names that are not code page 932, output before each wait.
// Each case gives its exact output, its exit code or signal, and the files it may leave.
#include "base/settings.h"
#include "base/texts.h"
#include "palette/presets.h"
#include "pc98/screen.h"
#include "support/child.h"
#include "support/console_texts.h"
#include "support/cp932.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

namespace {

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

// A directory with PIC.ZRV and the device beside it.
struct Scene {
    Scene() { write_file(dir.file("PIC.ZRV"), picture()); }
    TempDir dir;
    std::string device() const { return dir.file("screen"); }
    std::map<std::string, std::string> env() const { return {{"PC98_SCREEN", device()}}; }
};

// zrvl started in the scene's directory on its device, as from a shell, on the seat
// given; a terminal passes its output on byte for byte.
void start_zrvl(TerminalProgram& job, Seat seat, const Scene& scene, const std::vector<std::string>& args) {
    std::map<std::string, std::string> env = scene.env();
    env.insert(kSanitizerSignals.begin(), kSanitizerSignals.end());
    if (seat != Seat::pipes) job.pty.raw_output();
    job.start("zrvl", args, scene.dir.path, env, seat);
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
    std::string err = kHideKeysLine + kShowKeysLine;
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
    {.name = "R_beside_a_saver_leaves_no_palette_file_of_the_runs",
     .args = {"-R", "-E./seen", "PIC.ZRV"},
     .setup = write_seeing_saver,
     .out = kFound,
     .files = {"PIC.ZRV", "SEEN", "seen"},
     .bytes = {{"SEEN", kPicturePalette}}},
    {.name = "R_beside_a_saver_gives_the_users_own_palette_file_back",
     .args = {"-R", "-E./seen", "PIC.ZRV"},
     .setup = [](const Scene& s) {
         write_seeing_saver(s);
         write_file(s.dir.file("PIC.RGB"), kUsersOwn);
     },
     .out = kFound,
     .files = {"PIC.RGB", "PIC.ZRV", "SEEN", "seen"},
     .bytes = {{"PIC.RGB", kUsersOwn}, {"SEEN", kPicturePalette}}},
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
        r = run_process("zrvl", c.args,
                        {.cwd = scene.dir.path, .env = scene.env(), .input = c.input, .output_unread = true});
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
    TerminalProgram job;
    start_zrvl(job, Seat::terminal_group, scene, {"-T", "-M", "-K", "PIC.ZRV"});
    ASSERT_TRUE(job.wait_for_key_wait()) << job.out();
    ASSERT_EQ(job.pty.lflag() & kLineMode, 0u) << "not in key mode";
    ASSERT_TRUE(file_exists(scene.dir.file("PIC.RGB")));
    const std::string shown = kHideCursor + kFound;
    ASSERT_EQ(kill(job.pid(), c.sig), 0);

    if (c.ending == Ending::by_the_signal) {
        const int status = job.wait_status();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
        EXPECT_EQ(job.out(), shown + kShowCursor);
        EXPECT_EQ(job.pty.lflag() & kLineMode, kLineMode);
        EXPECT_EQ(job.key_waiter(), 0u) << "the device still names it as waiting for a key";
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
        EXPECT_EQ(job.pty.lflag() & kLineMode, kLineMode) << "modes while stopped";
        ASSERT_EQ(kill(job.pid(), SIGCONT), 0);
        EXPECT_TRUE(job.wait_for_output(shown + kShowCursor + kHideCursor));
        after = kShowCursor + kHideCursor + kShowCursor;
    }
    ASSERT_TRUE(job.wait_for_key_wait()) << job.out();
    EXPECT_EQ(job.pty.lflag() & kLineMode, 0u) << "key mode in the wait";
    ASSERT_TRUE(job.type("x"));
    const int status = job.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(job.out(), shown + after);
    EXPECT_EQ(job.pty.lflag() & kLineMode, kLineMode);
    EXPECT_EQ(display_given_back(scene.device()), "given back");
    EXPECT_EQ(names_in(scene.dir.path), (std::vector<std::string>{"PIC.MAG", "PIC.ZRV"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, KeyWaitSignals, testing::ValuesIn(kSignalCases),
                         RowName());

// Where standard error is no terminal, the machine's sequences that show the function-key
// line and the cursor end an ending signal's output, as they end a run's.
TEST(KeyWaitEnding, ASignalOnPipesWritesTheShowSequencesAsTheEndDoes) {
    Scene scene;
    TerminalProgram job;
    start_zrvl(job, Seat::pipes, scene, {"-K", "PIC.ZRV"});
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
    TerminalProgram job;
    start_zrvl(job, Seat::terminal_group, scene, {"-M", "-K", "PIC.ZRV"});
    ASSERT_TRUE(job.wait_for_key_wait()) << job.out();
    ASSERT_EQ(truncate(scene.device().c_str(), 0), 0);
    const int status = job.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) << "status " << status;
    EXPECT_EQ(job.out(), std::string(kHideCursor) + kFound + kShowCursor);
    EXPECT_EQ(job.pty.lflag() & kLineMode, kLineMode) << "terminal left in key mode";
    EXPECT_EQ(names_in(scene.dir.path), std::vector<std::string>{"PIC.ZRV"});
}

// ---- The saver on the terminal --------------------------------------------------------

// A saver that says so and then hangs.
struct HangingSaver : Scene {
    HangingSaver() { write_script(dir.file("hang"), "echo saver running\nexec sleep 1000\n"); }
};

TEST(SaverOnTheTerminal, HangingSaverIsStoppedByCtrlCAndTheRunGoesOn) {
    HangingSaver scene;
    TerminalProgram job;
    start_zrvl(job, Seat::terminal_session, scene, {"-E./hang", "PIC.ZRV"});
    ASSERT_TRUE(job.wait_for_output("saver running\n")) << job.out();
    EXPECT_EQ(job.pty.lflag() & kLineMode, kLineMode) << "the saver runs with the terminal in its normal modes";
    ASSERT_TRUE(job.type("\x03"));
    const int status = job.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(job.out(), kHideCursor + kFound + "saver running\n^C" + kShowCursor);
    EXPECT_EQ(names_in(scene.dir.path), (std::vector<std::string>{"PIC.ZRV", "hang"}));
}

TEST(SaverOnTheTerminal, SignalWhileTheSaverRunsLeavesNoPaletteFile) {
    HangingSaver scene;
    TerminalProgram job;
    start_zrvl(job, Seat::terminal_session, scene, {"-E./hang", "PIC.ZRV"});
    ASSERT_TRUE(job.wait_for_output("saver running\n")) << job.out();
    ASSERT_TRUE(file_exists(scene.dir.file("PIC.RGB")));
    kill(job.pid(), SIGTERM);
    const int status = job.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_EQ(job.out(), kHideCursor + kFound + "saver running\n" + kShowCursor);
    EXPECT_EQ(names_in(scene.dir.path), (std::vector<std::string>{"PIC.ZRV", "hang"}));
}

TEST(SaverOnTheTerminal, SignalWhileTheSaverRunsPutsTheUsersPaletteFileBack) {
    HangingSaver scene;
    write_file(scene.dir.file("PIC.RGB"), kUsersOwn);
    TerminalProgram job;
    start_zrvl(job, Seat::terminal_session, scene, {"-E./hang", "PIC.ZRV"});
    ASSERT_TRUE(job.wait_for_output("saver running\n")) << job.out();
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
    TerminalProgram job;
    start_zrvl(job, Seat::terminal_session, scene, {"-E./hang", "PIC.ZRV"});
    ASSERT_TRUE(job.wait_for_output("saver running\n")) << job.out();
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
    TerminalProgram job;
    start_zrvl(job, Seat::terminal_group, scene, {"-E./quick", "-K", "PIC.ZRV", "TWO.ZRV"});
    ASSERT_TRUE(job.wait_for_key_wait());
    ASSERT_TRUE(job.type("x"));  // the saver runs for PIC.ZRV, then TWO.ZRV waits
    ASSERT_TRUE(job.wait_for_output("\"TWO.ZRV\"\n")) << job.out();
    ASSERT_TRUE(job.wait_for_key_wait());
    EXPECT_EQ(job.pty.lflag() & kLineMode, 0u);
    ASSERT_TRUE(job.type("\x03"));
    const int status = job.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(names_in(scene.dir.path), (std::vector<std::string>{"PIC.ZRV", "TWO.ZRV", "quick"}));
}

// ---- Output before each wait ----------------------------------------------------------

TEST(OutputBeforeEachWait, EveryPicturesLinesArriveBeforeItsWait) {
    Scene scene;
    write_file(scene.dir.file("TWO.P"), picture() + tiny_zrv(1, 2, "efgh"));
    TerminalProgram job;
    start_zrvl(job, Seat::pipes, scene, {"-K", "-I", "TWO.P"});
    const std::string type = std::string(text_type_label) + text_type_zrv;
    const std::string first = kHideKeysLine + "\"TWO.P\"\n" + type + "Size     :   8 *   1\n\n";
    ASSERT_TRUE(job.wait_for_key_wait());
    job.drain(50);
    EXPECT_EQ(job.out(), first);
    ASSERT_TRUE(job.type("a"));
    ASSERT_TRUE(job.wait_for_output(first + type + "Size     :   8 *   1\n\n")) << job.out();
    ASSERT_TRUE(job.wait_for_key_wait());  // after the second picture
    ASSERT_TRUE(job.type("b"));
    ASSERT_TRUE(job.wait_for_key_wait());  // after the file
    ASSERT_TRUE(job.type("c"));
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
    TerminalProgram job;
    start_zrvl(job, Seat::terminal_group, scene, {c.argument});
    const int status = job.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(job.out(), kHideCursor + c.shown + kShowCursor);
}

INSTANTIATE_TEST_SUITE_P(Names, NamesOnATerminal, testing::ValuesIn(kNameCases),
                         RowName());

}  // namespace
