// Pseudo-terminals: the slave side is what a program sees as its terminal, the master
// side is the person at it. A program on one, watched through /proc, is typed at as a
// person types: after it has begun to wait for a key.
#pragma once

#include "pc98/screen.h"

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A pseudo-terminal whose two ends the test holds, closed with the object.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return slave_ >= 0; }
    int master() const { return master_; }
    int slave() const { return slave_; }
    // Output reaches the master byte for byte, without the terminal's "\r\n" for "\n".
    void raw_output();
    // As a program that left the terminal in single-key mode: keys typed now stay waiting as bytes.
    void set_single_keys();
    // The terminal's local modes (ICANON, ECHO, ISIG, ...).
    tcflag_t lflag() const;
    // Bytes typed and not yet read by anyone.
    int waiting_input() const;
    // Types the keys; false when the terminal did not take them all.
    bool type(const std::string& keys);

private:
    int master_ = -1;
    int slave_ = -1;
};

// The local modes of a terminal in line mode.
inline constexpr tcflag_t kLineMode = ICANON | ECHO | ISIG;

// Reads what arrives on a terminal's master side or a pipe until it holds `until` or
// `seconds` have passed.
std::string read_until(int fd, const std::string& until, int seconds = 10);

// /proc tells whether a process waits in a read: needed to type after the wait began.
bool can_watch_processes();

// Where TerminalProgram seats a program, as a shell would start it.
enum class Seat {
    own_session,       // the pseudo-terminal, in a session of its own that has no controlling terminal
    terminal_session,  // the pseudo-terminal as its controlling terminal: Ctrl+C there signals it
    terminal_group,    // the pseudo-terminal, in a process group of its own in the test's session:
                       // a stop signal stops it
    pipes,             // standard input a pipe the test types into; output and error one pipe it reads
};

// A program (a path, or a name under build/bin) run interactively: typed at, read and
// waited for while it runs. On the seat given, mostly a pseudo-terminal of its own, which
// is then its standard input, output and error; started with the signals as from a shell,
// in a process group of its own. Killed with the object, that group with it, if it is
// still running.
class TerminalProgram {
public:
    TerminalProgram() = default;
    ~TerminalProgram();
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    Pty pty;

    // Starts the program in directory `cwd` with the variables set on top of the test's.
    void start(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
               const std::map<std::string, std::string>& env, Seat seat = Seat::own_session);
    // Reads the output that has arrived within ms milliseconds.
    void drain(int ms);
    // Reads output until all of it holds `text`; false after 10 s.
    bool wait_for_output(const std::string& text);
    bool exited();
    // Waits until the program waits for a key: the device of its PC98_SCREEN names it as
    // waiting, or, for a program started without one, it sits in a read of its standard
    // input. False once it has ended, and a test failure when it did neither within 10 s.
    bool wait_for_key_wait();
    // The program the device of its PC98_SCREEN names as waiting for a key, 0 for none.
    uint32_t key_waiter();
    pid_t pid() const { return pid_; }
    // Types the keys; false when they did not all go in.
    bool type(const std::string& keys);
    // Types one key into a key wait and waits until the read has taken it.
    void answer_wait(char key);
    // Waits up to 10 s for a change of state that waitpid reports with `flags` (WUNTRACED
    // for a stop): its wait status, or -1. The output up to an end is taken in.
    int wait_status(int flags = 0);
    // Waits up to 10 s for the end (then kills it): its exit code, or -1.
    int finish();
    // The same, with the wait status (an end by a signal told apart), or -1 after the kill.
    int finish_status();
    // All the program has shown so far.
    const std::string& out() const { return out_; }

private:
    bool waits_for_key();
    long reads_done() const;
    std::string device_;                  // the program's PC98_SCREEN, if it was given one
    const ScreenDevice* screen_ = nullptr;  // that device, once mapped
    int keys_ = -1;                       // where typed keys go: the terminal's master side or a pipe
    int output_ = -1;                     // where its output comes from
    pid_t pid_ = -1;
    int status_ = -1;
    bool done_ = false;
    std::string out_;
};
