// The host console: bytes on a pipe, UTF-8 on a terminal, cursor sequences, keys in.
// Each check runs in a child process whose standard streams are a pipe or a pseudo-terminal.
#include "base/texts.h"
#include "host/console.h"
#include "support/child.h"
#include "support/process.h"
#include "support/pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// A pipe whose ends close with the object.
struct Pipe {
    Pipe() {
        if (pipe(fds) != 0) fds[0] = fds[1] = -1;
    }
    ~Pipe() { close_write(), close_read(); }
    void close_write() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
    void close_read() {
        if (fds[0] >= 0) close(fds[0]);
        fds[0] = -1;
    }
    int fds[2];
};

// A pseudo-terminal that passes output on byte for byte, with no "\r\n" for "\n".
struct RawPty : Pty {
    RawPty() { raw_output(); }
};

// Runs body with standard output and error on one pipe; returns what it wrote.
std::string output_through_pipe(const std::function<void()>& body) {
    Pipe out;
    pid_t pid = start_child(body, {.out = out.fds[1], .err = out.fds[1]});
    out.close_write();
    std::string got = read_until(out.fds[0], "\x01never");
    EXPECT_EQ(finish_child(pid), 0);
    return got;
}

// Runs body with standard output and error on a pseudo-terminal; returns what it wrote.
std::string output_through_pty(const std::function<void()>& body, const std::string& last) {
    RawPty pty;
    pid_t pid = start_child(body, {.out = pty.slave(), .err = pty.slave()});
    std::string got = read_until(pty.master(), last);
    EXPECT_EQ(finish_child(pid), 0);
    return got;
}

std::string long_name() { return std::string(3000, 'n') + ".ZRV"; }

TEST(ConsoleOutput, PipeCarriesCodePage932BytesExactly) {
    std::string got = output_through_pipe([] {
        console_print(text_banner_title);
        console_print(text_usage);
        console_print_line(text_break);
        console_printf(text_not_found_fmt, "PIC.*");
        console_printf(text_found_fmt, long_name().c_str());
        console_write("a\0b", 3);
    });
    std::string expected = std::string(text_banner_title) + text_usage + text_break + "\n" +
                           "\"PIC.*\" : \x83t\x83@\x83" "C\x83\x8b\x82\xaa\x82\xdd\x82\xc2\x82\xa9\x82\xe8\x82\xdc"
                           "\x82\xb9\x82\xf1\x81" "B\n" +
                           "\"" + long_name() + "\"\n" + std::string("a\0b", 3);
    EXPECT_EQ(got, expected);
}

TEST(ConsoleOutput, TerminalShowsUtf8) {
    std::string got = output_through_pty(
        [] {
            console_print(text_banner_title);
            console_print_line(text_break);
            console_printf(text_found_fmt, long_name().c_str());
            console_print("bad \x81");  // not code page 932: written as it is
            console_print(" end");
        },
        " end");
    EXPECT_EQ(got, "PC-9801“\x1b[20m青嵐Ⅱ～Kestrelmoor～\x1b[m\x1b[m”\n"
                   "\n中断します。\n"
                   "\"" + long_name() + "\"\n"
                   "bad \x81 end");
}

TEST(ConsoleOutput, FunctionKeySequencesGoToStandardErrorInOrder) {
    Pipe out, err;
    pid_t pid = start_child(
        [] {
            console_hide_function_keys();
            console_show_function_keys();
        },
        {.out = out.fds[1], .err = err.fds[1]});
    out.close_write();
    err.close_write();
    EXPECT_EQ(finish_child(pid), 0);
    EXPECT_EQ(read_until(out.fds[0], "\x01never"), "");
    EXPECT_EQ(read_until(err.fds[0], "\x01never"), "\x1b[>1h\x1b[>5h\x1b[>1l\x1b[>5l");

    // stdout is flushed before each sequence, so both streams on one pipe keep their order
    EXPECT_EQ(output_through_pipe([] {
                  console_print("A");
                  console_hide_function_keys();
                  console_print("B");
                  console_show_function_keys();
                  console_print("C");
              }),
              "A\x1b[>1h\x1b[>5hB\x1b[>1l\x1b[>5lC");
}

TEST(ConsoleOutput, TerminalGetsTheHostCursorSequences) {
    EXPECT_EQ(output_through_pty(
                  [] {
                      console_print("A");
                      console_hide_function_keys();
                      console_print("B");
                      console_show_function_keys();
                  },
                  "B\x1b[?25h"),
              "A\x1b[?25lB\x1b[?25h");
}

// Reads keys in a child whose standard input is in_fd; the child writes each result as "<code> ".
std::string keys_from(int in_fd, const std::function<void()>& body) {
    Pipe out;
    pid_t pid = start_child(body, {.in = in_fd, .out = out.fds[1]});
    out.close_write();
    std::string got = read_until(out.fds[0], "\x01never");
    EXPECT_EQ(finish_child(pid), 0) << "the child hung or failed";
    return got;
}

void put(int code) { printf("%d ", code); }

TEST(ConsoleKeys, ScriptedKeysComeInOrderAndEndOfInputGoesOn) {
    Pipe in;
    ASSERT_EQ(write(in.fds[1], "ab\x03z", 4), 4);
    in.close_write();
    std::string got = keys_from(in.fds[0], [] {
        console_begin_keys();
        put(console_flush_and_wait_key());  // nothing is discarded from a script
        put(console_poll_key());
        console_flush_keys();
        put(console_flush_and_wait_key());
        put(console_poll_key());
        put(console_poll_key());            // end of input: no key
        put(console_flush_and_wait_key());  // end of input: at once, as after a key
        put(console_flush_and_wait_key());
    });
    EXPECT_EQ(got, "97 98 3 122 0 0 0 ");
}

TEST(ConsoleKeys, ClosedOrEmptyInputNeverHangs) {
    TempDir dir;
    write_file(dir.file("regular"), "k");
    const struct {
        std::string path;
        const char* keys;
    } inputs[] = {
        {.path = "/dev/null", .keys = "0 0 0 "},
        {.path = dir.file("regular"), .keys = "107 0 0 "},
    };
    for (const auto& input : inputs) {
        int fd = open(input.path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::string got = keys_from(fd, [] {
            console_begin_keys();
            put(console_poll_key());
            put(console_flush_and_wait_key());
            put(console_poll_key());
        });
        close(fd);
        EXPECT_EQ(got, input.keys) << input.path;
    }
}

TEST(ConsoleKeys, PollOnAnOpenPipeDoesNotWaitAndWaitTakesTheNextKey) {
    Pipe in, out;
    pid_t pid = start_child(
        [] {
            put(console_poll_key());
            fflush(stdout);
            put(console_flush_and_wait_key());
        },
        {.in = in.fds[0], .out = out.fds[1]});
    out.close_write();
    EXPECT_EQ(read_until(out.fds[0], " "), "0 ");
    ASSERT_EQ(write(in.fds[1], "q", 1), 1);
    EXPECT_EQ(read_until(out.fds[0], "113 "), "113 ");
    EXPECT_EQ(finish_child(pid), 0);
}

TEST(ConsoleKeys, TerminalGivesSingleKeysDiscardsTypedAheadAndIsRestoredAtExit) {
    RawPty pty;
    ASSERT_EQ(pty.lflag() & kLineMode, kLineMode);
    Pipe out;
    ASSERT_TRUE(pty.type("ab"));  // typed before the run: kept for a poll
    pid_t pid = start_child(
        [] {
            console_begin_keys();
            termios t;
            tcgetattr(0, &t);
            put((t.c_lflag & kLineMode) == 0 && t.c_cc[VMIN] == 1);
            put(console_poll_key());
            fflush(stdout);
            put(console_flush_and_wait_key());  // 'b' is discarded; a fresh key counts
            put(console_poll_key());
            fflush(stdout);
            exit(0);  // the terminal comes back through the exit handler
        },
        {.in = pty.slave(), .out = out.fds[1]});
    out.close_write();
    EXPECT_EQ(read_until(out.fds[0], "1 97 "), "1 97 ");
    // Keep typing until the wait has taken a key: the first keys may land before the flush.
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.empty() && std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(pty.type("x"));
        pollfd p{out.fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) got = read_until(out.fds[0], "0 ");
    }
    EXPECT_EQ(got.substr(0, 4), "120 ");
    EXPECT_EQ(finish_child(pid), 0);
    EXPECT_EQ(pty.lflag() & kLineMode, kLineMode);
}

TEST(ConsoleKeys, TerminalIsRestoredOnTerminatingSignals) {
    for (int sig : {SIGTERM, SIGHUP}) {
        RawPty pty;
        pid_t pid = start_child(
            [] {
                console_begin_keys();
                console_hide_function_keys();
                console_print("ready");
                fflush(stdout);
                for (;;) pause();
            },
            {.in = pty.slave(), .out = pty.slave(), .err = pty.slave()});
        EXPECT_EQ(read_until(pty.master(), "ready"), "\x1b[?25lready");
        ASSERT_EQ(pty.lflag() & kLineMode, 0u);
        kill(pid, sig);
        int status = finish_child(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
        EXPECT_EQ(pty.lflag() & kLineMode, kLineMode) << sig;
        EXPECT_EQ(read_until(pty.master(), "\x1b[?25h"), "\x1b[?25h") << sig;
    }
}

}  // namespace
