#include "support/child.h"

#include "support/unprivileged.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

pid_t start_child(const std::function<void()>& body, const ChildOptions& options) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (options.in >= 0 && dup2(options.in, 0) < 0) _exit(126);
    if (options.out >= 0 && dup2(options.out, 1) < 0) _exit(126);
    if (options.err >= 0 && dup2(options.err, 2) < 0) _exit(126);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.unprivileged && !become_unprivileged()) _exit(126);
    body();
    std::fflush(nullptr);
    _exit(0);
}

int finish_child(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(2000);
    }
}

pid_t ended_process_id() {
    const pid_t pid = start_child([] {});
    finish_child(pid);
    return pid;
}

int run_in_child(const std::function<void()>& body, const ChildOptions& options) {
    const pid_t pid = start_child(body, options);
    if (pid < 0) return -1;
    const int status = finish_child(pid);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void as_from_a_shell() {
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

bool blocked_in_syscall(pid_t pid, long nr, const std::string& first_argument) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long now = -1;
    std::string argument;
    in >> now >> argument;
    return now == nr && (first_argument.empty() || argument == first_argument);
}

bool blocked_polling(pid_t pid) { return blocked_in_syscall(pid, SYS_poll) || blocked_in_syscall(pid, SYS_ppoll); }
