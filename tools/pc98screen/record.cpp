// The recording's run: the display frames, the command beside it, and the ways it ends.
#include "record.h"

#include "host/exit_guard.h"
#include "host/mapping_guard.h"
#include "host/saver_launch.h"
#include "host/vsync_clock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kWatchFrames = 56;  // the device path is looked at about once a second

volatile sig_atomic_t ending_signal = 0;

void take_ending_signal(int sig) { ending_signal = sig; }

// SIGINT, SIGTERM and SIGHUP end the recording instead of the program; a slow call they
// break into returns, so that the end comes at once.
void catch_ending_signals() {
    struct sigaction action {};
    action.sa_handler = take_ending_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

// Starts the command with PC98_SCREEN naming the device; its own signal handling is the default.
Status start_command(const RecordRequest& r, pid_t& pid) {
    std::vector<std::string> args = r.command, env = environment_on_device(r.device_path);
    const std::vector<char*> argv = exec_vector(args), envp = exec_vector(env);
    const int started = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
    return started == 0 ? succeeded() : failed(r.command[0] + ": " + std::strerror(started));
}

// The file the path names: its device and inode, or zeros when there is none.
std::pair<dev_t, ino_t> file_at(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

// The command's exit code: its own, or 128 + the signal that ended it.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

RecordResult record_screen(const ScreenDevice& s, const RecordRequest& r) {
    RecordResult result{succeeded(), succeeded(), 0, ""};
    catch_ending_signals();
    ScreenRecorder recorder;
    if (result.recorded = recorder.start(r.out, r.options); !result.recorded.ok()) return result;
    // A signal that ends the program some other way takes the unfinished file with it.
    exit_guard_install();
    if (!recorder.temp_path().empty()) exit_guard_pending_file(recorder.temp_path().c_str());

    const std::pair<dev_t, ino_t> mapped = file_at(r.device_path);
    int64_t frame = display_frame_now();
    const int64_t first = frame;
    int64_t last_change = frame, next_watch = frame;
    pid_t command = -1;
    int forwarded = 0;
    for (;;) {
        while (!sleep_until_frame_middle(frame) && !ending_signal) {
        }
        // Another program may cut the device's file short: the look is cut off where it faults.
        bool changed = false;
        if (!run_on_mapping(&s, sizeof s, [&] { changed = recorder.sample(s, frame); })) {
            result.device_lost = "cut short";
            break;
        }
        if (changed) last_change = frame;
        if (frame >= next_watch) {  // also when the recording fell behind and skipped frames
            next_watch = frame + kWatchFrames;
            if (file_at(r.device_path) != mapped) {
                result.device_lost = "removed or replaced";
                break;
            }
        }
        if (frame == first && !r.command.empty()) {  // the screen as it was, then the command
            if (result.started = start_command(r, command); !result.started.ok()) break;
        }
        int status = 0;
        if (command > 0 && waitpid(command, &status, WNOHANG) == command) {
            result.command_code = exit_code_of(status);
            command = -1;
            break;
        }
        if (ending_signal || (r.idle_frames && frame - last_change >= r.idle_frames) ||
            (r.max_frames && frame + 1 - first >= r.max_frames))
            break;
        // The next frame, or the one now when the machine fell behind.
        frame = std::max(frame + 1, display_frame_now() - 1);
    }
    exit_guard_pending_file(nullptr);
    if (!result.started.ok()) recorder.abandon();
    else if (result.recorded.ok()) result.recorded = recorder.finish(frame);
    else recorder.abandon();
    // The recording is over; a command still running goes on to its end.
    while (command > 0) {
        if (ending_signal && ending_signal != forwarded) kill(command, forwarded = ending_signal);
        int status = 0;
        if (waitpid(command, &status, 0) == command) result.command_code = exit_code_of(status), command = -1;
    }
    return result;
}
