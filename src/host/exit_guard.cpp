// The process's ways out: restoring handlers that only use async-signal-safe calls.
#include "host/exit_guard.h"

#include "host/fd_write.h"
#include "host/palette_file.h"
#include "host/terminal_codes.h"
#include "pc98/key_queue.h"
#include "pc98/text_screen.h"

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
// The signals of a fault on memory: a device file cut short under its mapping gives one.
// They are never held back in a handler, so that a fault while the handler touches the
// device reaches the handler again instead of killing the process on the spot.
constexpr int kFaultSignals[] = {SIGBUS, SIGSEGV};

termios normal_modes;                        // the terminal as it was before the run
termios key_modes;                           // the terminal in key mode
volatile sig_atomic_t modes_taken = 0;       // both hold the terminal's modes
volatile sig_atomic_t keys_wanted = 0;       // key mode is on now, not paused
volatile sig_atomic_t cursor_hidden = 0;     // the host cursor is hidden on a terminal
volatile sig_atomic_t sequences_hidden = 0;  // the hide sequences went to standard error, not a terminal
char palette_path[4096];                     // the file an ending signal removes
char kept_path[4096];                        // the user's file of that name, set aside; "" for none
volatile sig_atomic_t palette_pending = 0;   // palette_path and kept_path hold one
ScreenDevice* volatile screen = nullptr;     // the device whose state a way out gives back
volatile sig_atomic_t keys_line_hidden = 0;  // the device's function-key line and cursor are hidden
volatile sig_atomic_t text_off = 0;          // the device's text screen is switched off by the run
volatile sig_atomic_t continue_caught = 0;   // on_continue runs when a stop ends
volatile sig_atomic_t ending_signal = 0;     // the signal whose ending runs now, 0 before

// The terminal's normal modes and a visible cursor; the flags stay for a later comeback.
void give_terminal_back() {
    if (modes_taken) tcsetattr(0, TCSANOW, &normal_modes);
    if (cursor_hidden) write_all(2, kCursorShow, sizeof kCursorShow - 1);
}

// The machine's sequences that show the function-key line and cursor, where they went hidden
// to standard error that is no terminal, as the run's end writes them.
void show_sequences() {
    if (sequences_hidden) write_all(2, kFunctionKeysShow, sizeof kFunctionKeysShow - 1);
    sequences_hidden = 0;
}

// The device as the run's end leaves it: naming this process as waiting for a key no
// more, the function-key line and cursor shown, the text screen on after -T.
void give_device_back() {
    ScreenDevice* s = screen;
    if (!s) return;
    key_waiter_release(s->key_waiter, static_cast<uint32_t>(getpid()));
    if (keys_line_hidden) {
        ConsoleParser parser{};
        text_screen_write(s->text, parser, kFunctionKeysShow, sizeof kFunctionKeysShow - 1);
        keys_line_hidden = 0;
    }
    if (text_off) text_screen_on(*s);
    text_off = 0;
}

// The pending file gone, and the user's own of that name back in its place.
void give_palette_name_back() {
    if (palette_pending) give_name_back(palette_path, kept_path);
    palette_pending = 0;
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

// An ending signal: the terminal back, the palette file's name given back, the device
// given back, then the signal's own end. A fault while touching the device (its file cut
// short) comes back here and ends the process by the first signal at once.
void on_ending_signal(int sig) {
    if (ending_signal) raise_default(ending_signal);
    ending_signal = sig;
    give_terminal_back();
    show_sequences();
    give_palette_name_back();
    give_device_back();
    raise_default(sig);
}

void on_stop_signal(int sig);

// True for a signal of a fault on memory.
bool is_fault_signal(int sig) {
    for (int fault : kFaultSignals)
        if (sig == fault) return true;
    return false;
}

// Installs a handler that runs with every other signal held back, but for the fault
// signals, which are never held back.
void install(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    for (int fault : kFaultSignals) sigdelset(&action.sa_mask, fault);
    action.sa_flags = SA_RESTART | (is_fault_signal(sig) ? SA_NODEFER : 0);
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

// At exit: the terminal as it was, the device as the run's end leaves it.
void restore_at_exit() {
    give_terminal_back();
    show_sequences();
    modes_taken = 0;
    cursor_hidden = 0;
    give_device_back();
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

void exit_guard_screen(ScreenDevice* s) { screen = s; }

void exit_guard_function_keys_hidden(bool hidden, bool on_terminal) {
    keys_line_hidden = hidden ? 1 : 0;
    cursor_hidden = hidden && on_terminal ? 1 : 0;
    sequences_hidden = hidden && !on_terminal ? 1 : 0;
}

void exit_guard_text_screen_off(bool off) { text_off = off ? 1 : 0; }

void exit_guard_pending_file(const char* path, const char* kept) {
    palette_pending = 0;
    if (!path || std::strlen(path) >= sizeof palette_path) return;
    if (!kept) kept = "";
    if (std::strlen(kept) >= sizeof kept_path) return;
    std::memcpy(palette_path, path, std::strlen(path) + 1);
    std::memcpy(kept_path, kept, std::strlen(kept) + 1);
    palette_pending = 1;
}
