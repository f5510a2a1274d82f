#include "support/pty.h"

#include "host/device_file.h"
#include "support/child.h"
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(10);

}  // namespace

Pty::Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

Pty::~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void Pty::raw_output() {
    termios t;
    tcgetattr(slave_, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave_, TCSANOW, &t);
}

void Pty::set_single_keys() {
    termios t;
    tcgetattr(slave_, &t);
    t.c_lflag &= ~kLineMode;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &t);
}

tcflag_t Pty::lflag() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t.c_lflag;
}

int Pty::waiting_input() const {
    int n = -1;
    ioctl(slave_, TIOCINQ, &n);
    return n;
}

bool Pty::type(const std::string& keys) {
    return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

std::string read_until(int fd, const std::string& until, int seconds) {
    std::string got;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (got.find(until) == std::string::npos && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

bool can_watch_processes() {
    std::ifstream syscall("/proc/self/syscall"), io("/proc/self/io");
    return syscall.good() && io.good();
}

TerminalProgram::~TerminalProgram() {
    if (pid_ > 0 && !exited()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (pid_ > 0) kill(-pid_, SIGKILL);  // what it left behind in its group, a saver say
    if (keys_ != pty.master()) {
        for (int fd : {keys_, output_})
            if (fd >= 0) close(fd);
    }
    if (screen_) munmap(const_cast<ScreenDevice*>(screen_), sizeof(ScreenDevice));
}

void TerminalProgram::start(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::map<std::string, std::string>& env, Seat seat) {
    const auto device = env.find("PC98_SCREEN");
    if (device != env.end()) device_ = device->second;
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    ChildOptions options{.in = pty.slave(), .out = pty.slave(), .err = pty.slave(), .cwd = cwd};
    if (seat == Seat::pipes) {
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes for " << program;
            return;
        }
        options.in = in[0], options.out = out[1], options.err = out[1];
        signal(SIGPIPE, SIG_IGN);  // keys typed after its end fail, not end the test
    }
    pid_ = start_child(
        [&] {
            if (seat == Seat::own_session || seat == Seat::terminal_session) setsid();
            else setpgid(0, 0);
            if (seat == Seat::terminal_session) ioctl(0, TIOCSCTTY, 0);  // the terminal becomes the session's
            as_from_a_shell();
            exec_program(program, args, env);
        },
        options);
    if (seat == Seat::pipes) {
        close(in[0]), close(out[1]);
        keys_ = in[1], output_ = out[0];
    } else {
        keys_ = output_ = pty.master();
    }
    if (pid_ < 0) ADD_FAILURE() << "cannot start " << program;
}

void TerminalProgram::drain(int ms) {
    pollfd p{output_, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
        char buf[4096];
        const ssize_t n = read(output_, buf, sizeof buf);
        if (n <= 0) return;
        out_.append(buf, static_cast<size_t>(n));
        ms = 0;
    }
}

bool TerminalProgram::wait_for_output(const std::string& text) {
    for (auto end = Clock::now() + kTimeout; out_.find(text) == std::string::npos;) {
        if (Clock::now() > end) return false;
        drain(20);
    }
    return true;
}

bool TerminalProgram::exited() {
    if (!done_ && (pid_ < 0 || waitpid(pid_, &status_, WNOHANG) == pid_)) done_ = true;
    return done_;
}

bool TerminalProgram::wait_for_key_wait() {
    for (auto end = Clock::now() + kTimeout; Clock::now() < end;) {
        drain(1);
        if (exited()) return false;
        if (waits_for_key()) return true;
    }
    ADD_FAILURE() << "the program neither waited for a key nor ended";
    return false;
}

uint32_t TerminalProgram::key_waiter() {
    if (device_.empty()) return 0;
    if (!screen_ && !screen_device_map_read_only(device_.c_str(), screen_).ok()) {
        screen_ = nullptr;
        return 0;
    }
    return screen_->key_waiter;
}

bool TerminalProgram::type(const std::string& keys) {
    return write(keys_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

void TerminalProgram::answer_wait(char key) {
    const long before = reads_done();
    EXPECT_TRUE(type(std::string(1, key)));
    for (auto end = Clock::now() + kTimeout; Clock::now() < end && reads_done() == before && !exited();) drain(1);
}

int TerminalProgram::wait_status(int flags) {
    if (pid_ < 0) return -1;
    for (auto end = Clock::now() + kTimeout; Clock::now() < end;) {
        drain(2);
        if (done_) {
            drain(20);
            return status_;
        }
        int status = 0;
        if (waitpid(pid_, &status, flags | WNOHANG) == pid_) {
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                done_ = true;
                status_ = status;
                drain(20);
            }
            return status;
        }
    }
    return -1;
}

int TerminalProgram::finish() {
    const int status = finish_status();
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int TerminalProgram::finish_status() {
    const int status = wait_status();
    if (status == -1 && pid_ > 0 && !exited()) kill(pid_, SIGKILL);
    return status;
}

// The device names the program as waiting for a key, and it is blocked polling for one:
// right after a wait has read its key the mark still names it for a moment, and the next
// key typed then would reach no wait. Without a device, /proc tells that it is blocked in
// a read of its standard input.
bool TerminalProgram::waits_for_key() {
    if (device_.empty()) return blocked_in_syscall(pid_, SYS_read, "0x0");
    return key_waiter() == static_cast<uint32_t>(pid_) && blocked_polling(pid_);
}

// Read calls the process has completed.
long TerminalProgram::reads_done() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    long value;
    while (in >> key >> value)
        if (key == "syscr:") return value;
    return -1;
}
