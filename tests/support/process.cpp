#include "support/process.h"

#include "support/child.h"
#include "support/unprivileged.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// Writes what the pipe takes now of input from `written` on; false once the pipe is broken.
bool feed(int fd, const std::string& input, size_t& written) {
    while (written < input.size()) {
        const ssize_t w = write(fd, input.data() + written, input.size() - written);
        if (w < 0) return errno == EAGAIN || errno == EINTR;
        written += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

std::string bin_path(const std::string& name) { return std::string(ZRVL_BIN_DIR) + "/" + name; }

void exec_program(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env) {
    const std::string path = program.find('/') == std::string::npos ? bin_path(program) : program;
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) all[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> env_strings, arg_strings{path};
    for (const auto& [k, v] : all) env_strings.push_back(k + "=" + v);
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char*> envp, argv;
    for (auto& s : env_strings) envp.push_back(s.data());
    for (auto& s : arg_strings) argv.push_back(s.data());
    envp.push_back(nullptr);
    argv.push_back(nullptr);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) return {};
    const int null_in = options.close_stdin ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    if (options.output_unread) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }

    // Input that fits the pipe is in it before the program starts, so that scripted keys
    // are already waiting at its first key check.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    bool in_open = feed(in_pipe[1], options.input, written);

    // Resolved here, in the test's own process: a run as nobody needs a path nobody can reach.
    const std::string path = program.find('/') == std::string::npos ? bin_path(program) : program;
    const std::string runs = options.unprivileged ? unprivileged_program_path(path) : path;
    ChildOptions child{.in = options.close_stdin ? null_in : in_pipe[0],
                       .out = out_pipe[1],
                       .err = err_pipe[1],
                       .cwd = options.cwd,
                       .unprivileged = options.unprivileged};
    const pid_t pid = start_child(
        [&] {
            setpgid(0, 0);  // its own group, so that a time limit ends its children too
            as_from_a_shell();
            exec_program(runs, args, options.env);
        },
        child);
    for (int fd : {in_pipe[0], out_pipe[1], err_pipe[1], null_in})
        if (fd >= 0) close(fd);
    ProcessResult result;
    if (pid < 0) {
        for (int fd : {in_pipe[1], out_pipe[0], err_pipe[0]})
            if (fd >= 0) close(fd);
        result.err = std::string("fork failed: ") + std::strerror(errno);
        return result;
    }

    signal(SIGPIPE, SIG_IGN);
    int in_fd = in_pipe[1];
    if (!in_open || written == options.input.size()) {
        close(in_fd);
        in_fd = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit);
    bool out_open = out_pipe[0] >= 0, err_open = true, killed = false;
    while (out_open || err_open) {
        pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
        if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = poll(fds, n, killed ? -1 : static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno != EINTR) break;
        if (ready == 0 && !killed) {
            kill(-pid, SIGKILL);
            killed = true;
            result.err += "[killed after " + std::to_string(options.time_limit) + " s]\n";
            continue;
        }
        for (int i = 0; i < n && ready > 0; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_fd) {
                if (!feed(in_fd, options.input, written) || written == options.input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buf[65536];
            const ssize_t r = read(fds[i].fd, buf, sizeof buf);
            const bool is_out = fds[i].fd == out_pipe[0];
            if (r <= 0) {
                if (r == 0 || errno != EINTR) (is_out ? out_open : err_open) = false;
            } else {
                (is_out ? result.out : result.err).append(buf, static_cast<size_t>(r));
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    if (out_pipe[0] >= 0) close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/zrvl-test-XXXXXX";
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    path = mkdtemp(name.data());
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restore write permission on anything a test made read-only, then remove.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void set_file_age(const std::string& path, int seconds) {
    const timespec then{time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}
