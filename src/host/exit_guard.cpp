// The process's ways out: restoring handlers that only use async-signal-safe calls.
#include "host/exit_guard.h"

#include "host/fd_write.h"
#include "host/terminal_codes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// Every signal whose default action ends the process and that can be caught, but for the
// real-time signals, which are added at install time.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS};

termios normal_modes;                      // the terminal as it was before the run
termios key_modes;                         // the terminal in key mode
volatile sig_atomic_t modes_taken = 0;     // both hold the terminal's modes
volatile sig_atomic_t keys_wanted = 0;     // key mode is on now, not paused
volatile sig_atomic_t cursor_hidden = 0;   // the host cursor is hidden on a terminal
char pending_path[4096];                   // the file an ending signal removes
volatile sig_atomic_t pending = 0;         // pending_path holds one
uint32_t* volatile key_waiter = nullptr;   // the device's waiting-program word
volatile sig_atomic_t continue_caught = 0; // on_continue runs when a stop ends

// The terminal's normal modes and a visible cursor; the flags stay for a later comeback.
void give_terminal_back() {
    if (modes_taken) tcsetattr(0, TCSANOW, &normal_modes);
    if (cursor_hidden) write_all(2, kCursorShow, sizeof kCursorShow - 1);
}

// True unless standard input is the controlling terminal of another, foreground, group.
bool in_foreground() {
    const pid_t group = tcgetpgrp(0);
    return group < 0 || group == getpgrp();
}

// Key mode and the hidden cursor again after a stop, as far as they were on before it.
void take_terminal_again() {
    if (!in_foreground()) return;  // continued in the background: the next read stops it again
    if (modes_taken && keys_wanted) tcsetattr(0, TCSANOW, &key_modes);
    if (cursor_hidden) write_all(2, kCursorHide, sizeof kCursorHide - 1);
}

// Ends the process by the signal, with its default action, from inside its handler.
void raise_default(int sig) {
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

// The device no longer names this process as waiting for a key.
void stop_waiting() {
    uint32_t* waiter = key_waiter;
    if (waiter && *waiter == static_cast<uint32_t>(getpid())) *waiter = 0;
}

// An ending signal: the terminal back, the pending file gone, then the signal's own end.
void on_ending_signal(int sig) {
    stop_waiting();
    give_terminal_back();
    if (pending) unlink(pending_path);
    raise_default(sig);
}

void on_stop_signal(int sig);

// Installs a handler that runs with every other signal held back.
void install(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

// A stop: the terminal back while stopped; on continuing, the handler is set again and
// key mode taken again (by on_continue, where SIGCONT is caught).
void on_stop_signal(int sig) {
    const int saved_errno = errno;
    give_terminal_back();
    raise_default(sig);  // stops here until continued
    install(sig, on_stop_signal);
    if (!continue_caught) take_terminal_again();
    errno = saved_errno;
}

// Continuing after any stop, also one that no handler saw (SIGSTOP): key mode again.
void on_continue(int) {
    const int saved_errno = errno;
    take_terminal_again();
    errno = saved_errno;
}

// Installs the handler where the signal still has its default action.
void install_if_default(int sig, void (*handler)(int)) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
    install(sig, handler);
}

// At exit: the terminal as it was.
void restore_at_exit() {
    stop_waiting();
    give_terminal_back();
    modes_taken = 0;
    cursor_hidden = 0;
}

}  // namespace

void exit_guard_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    signal(SIGPIPE, SIG_IGN);
    for (int sig : kEndingSignals) install_if_default(sig, on_ending_signal);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install_if_default(sig, on_ending_signal);
    for (int sig : kStopSignals) install_if_default(sig, on_stop_signal);
    install_if_default(SIGCONT, on_continue);
    struct sigaction now {};
    continue_caught = sigaction(SIGCONT, nullptr, &now) == 0 && now.sa_handler == on_continue;
    atexit(restore_at_exit);
}

void exit_guard_take_terminal(const termios& normal, const termios& keys) {
    if (modes_taken) return;
    normal_modes = normal;
    key_modes = keys;
    modes_taken = 1;
    exit_guard_resume_keys();
}

void exit_guard_pause_keys() {
    keys_wanted = 0;
    if (modes_taken) tcsetattr(0, TCSANOW, &normal_modes);
}

void exit_guard_resume_keys() {
    if (!modes_taken) return;
    keys_wanted = 1;
    // TCSANOW keeps keys typed ahead: a waiting Ctrl+C must still reach the keyboard check.
    tcsetattr(0, TCSANOW, &key_modes);
}

void exit_guard_key_waiter(uint32_t* waiter) { key_waiter = waiter; }

void exit_guard_cursor_hidden(bool hidden) { cursor_hidden = hidden ? 1 : 0; }

void exit_guard_pending_file(const char* path) {
    pending = 0;
    if (!path || std::strlen(path) >= sizeof pending_path) return;
    std::memcpy(pending_path, path, std::strlen(path) + 1);
    pending = 1;
}
