// Code of a test run in a forked child process, with the standard streams, working
// directory and user chosen for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

struct ChildOptions {
    int in = -1;                // descriptor for standard input; -1 keeps the test's
    int out = -1;               // for standard output
    int err = -1;               // for standard error
    std::string cwd{};          // working directory; empty keeps the test's
    bool unprivileged = false;  // as user nobody when the tests run as root
};

// Starts body in a forked child. The child flushes and ends with code 0 when body
// returns, with 126 when its set-up fails. Returns the child's pid, or -1.
pid_t start_child(const std::function<void()>& body, const ChildOptions& options = {});

// Waits up to `seconds` for the child, then kills it: its wait status, or -1 after a kill.
int finish_child(pid_t pid, int seconds = 10);

// Runs body in a child and waits for it: the child's exit code, or -1 when it did not end
// by itself.
int run_in_child(const std::function<void()>& body, const ChildOptions& options = {});

// In a forked child, before it starts a program: the signals as a shell leaves them for a
// program it starts (default handling, nothing blocked, whatever the test process set),
// and no core files from the signals a test sends.
void as_from_a_shell();

// The process id of a child that has ended and been waited for: an id that names no
// running program, as one left behind by a program that was killed.
pid_t ended_process_id();

// Whether the process is blocked in the system call `nr`, its first argument as /proc
// shows it `first_argument` (any, if empty).
bool blocked_in_syscall(pid_t pid, long nr, const std::string& first_argument = "");
// Whether it is blocked polling its input, as a program waiting for a key is.
bool blocked_polling(pid_t pid);
