// The loader's input files: an open that never waits on what the name has become, the
// file held whole with its spare bytes (mapped from kMapFromBytes on, read below), a
// mapped file changed by another process while it is held, and a page lost all the same.
#include "base/picture_format.h"
#include "host/input_file.h"
#include "support/child.h"
#include "support/process.h"
#include "support/row_name.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Bytes that differ from their neighbours and from zero, so that a shifted or lost byte shows.
std::string pattern_bytes(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(1 + (i * 7 + i / 251) % 255);
    return bytes;
}

// Whether the process maps the file at the path.
bool maps_file(const std::string& path) { return read_file("/proc/self/maps").find(path) != std::string::npos; }

// What the held input gives: the whole file in order, then kSpareBytes zero bytes.
void expect_file_then_zeros(PictureInput input, const std::string& bytes) {
    ASSERT_EQ(input.bytes_left, static_cast<int32_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(fetch_byte(input), static_cast<uint8_t>(bytes[i])) << "byte " << i;
    for (int i = 0; i < kSpareBytes; ++i) ASSERT_EQ(fetch_byte(input), 0) << "spare byte " << i;
}

class InputFile : public testing::Test {
protected:
    void TearDown() override { release_input_file(input); }
    std::string make(size_t length) {
        bytes = pattern_bytes(length);
        write_file(path, bytes);
        return path;
    }
    TempDir dir;
    const std::string path = dir.file("PIC.P");
    std::string bytes;
    PictureInput input;
};

TEST_F(InputFile, OpensOnlyARegularFileWithBlockingReadsWithoutEverWaiting) {
    make(10);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);  // no writer: a blocking open would wait for one
    ASSERT_EQ(mkdir(dir.file("dir").c_str(), 0755), 0);
    // In a child, so that an open that waits ends the test as a failure, not a hang.
    const pid_t child = start_child([&] {
        if (open_input_file(dir.file("fifo").c_str()) != -1) _exit(1);
        if (open_input_file(dir.file("dir").c_str()) != -1) _exit(2);
        if (open_input_file(dir.file("missing").c_str()) != -1) _exit(3);
        const int fd = open_input_file(path.c_str());
        if (fd < 0 || (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0) _exit(4);
    });
    const int status = finish_child(child, 10);
    ASSERT_TRUE(WIFEXITED(status)) << "the open waited";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct HoldCase {
    const char* name;
    size_t length;
    bool mapped;
};

class InputFileLengths : public InputFile, public testing::WithParamInterface<HoldCase> {};

TEST_P(InputFileLengths, HoldsTheWholeFileThenZeroSpareBytesAndLetsItGo) {
    const HoldCase& c = GetParam();
    ASSERT_EQ(hold_input_file(open_input_file(make(c.length).c_str()), input), kReadDone);
    EXPECT_EQ(maps_file(path), c.mapped);
    expect_file_then_zeros(input, bytes);
    EXPECT_EQ(release_input_file(input), kReadDone);
    EXPECT_EQ(input.buffer, nullptr);
    EXPECT_FALSE(maps_file(path));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, InputFileLengths,
    testing::Values(HoldCase{.name = "empty", .length = 0, .mapped = false},
                    HoldCase{.name = "just_below_the_mapping_length", .length = kMapFromBytes - 1, .mapped = false},
                    HoldCase{.name = "the_mapping_length", .length = kMapFromBytes, .mapped = true},
                    // The spare bytes then lie wholly on a page of their own.
                    HoldCase{.name = "whole_pages", .length = 160 * 4096, .mapped = true},
                    // The spare bytes begin on the file's last page and end on the next one.
                    HoldCase{.name = "spare_bytes_across_a_page_end", .length = 160 * 4096 - 100, .mapped = true},
                    HoldCase{.name = "a_megabyte_and_a_byte", .length = (1 << 20) + 1, .mapped = true}),
    RowName());

struct ChangeCase {
    const char* name;
    std::function<void(const std::string& path)> change;  // what the other process does
};

class InputFileChanged : public InputFile, public testing::WithParamInterface<ChangeCase> {};

// The other process waits for the loader to let the lease go; the loader keeps seeing the
// file as it was when held, to its last byte and the zeros behind.
TEST_P(InputFileChanged, ByAnotherProcessWhileHeldStillGivesTheFileAsItWas) {
    const ChangeCase& c = GetParam();
    ASSERT_EQ(hold_input_file(open_input_file(make(600'000).c_str()), input), kReadDone);
    ASSERT_TRUE(maps_file(path));
    const int status = finish_child(start_child([&] { c.change(path); }), 20);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the change did not end";
    expect_file_then_zeros(input, bytes);
}

void write_at(const std::string& path, int flags, off_t offset, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | flags);
    if (fd < 0 || pwrite(fd, text.data(), text.size(), offset) != static_cast<ssize_t>(text.size())) _exit(1);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, InputFileChanged,
    testing::Values(ChangeCase{.name = "truncated_to_nothing",
                               .change = [](const std::string& p) { if (truncate(p.c_str(), 0) != 0) _exit(1); }},
                    ChangeCase{.name = "truncated_to_half",
                               .change = [](const std::string& p) { if (truncate(p.c_str(), 300'000) != 0) _exit(1); }},
                    ChangeCase{.name = "opened_with_truncation_and_written_again",
                               .change = [](const std::string& p) { write_at(p, O_TRUNC, 0, "new"); }},
                    ChangeCase{.name = "overwritten_in_place",
                               .change = [](const std::string& p) { write_at(p, 0, 4096, std::string(8192, 'x')); }},
                    // The bytes past the old end on its last page must stay zeros.
                    ChangeCase{.name = "appended_to",
                               .change = [](const std::string& p) { write_at(p, O_APPEND, 0, std::string(600, 'x')); }}),
    RowName());

TEST_F(InputFile, AFileThatCannotBeLeasedIsReadAndStaysAsRead) {
    make(600'000);
    const int writer = open(path.c_str(), O_WRONLY);  // a writer: no read lease can be had
    ASSERT_GE(writer, 0);
    ASSERT_EQ(hold_input_file(open_input_file(path.c_str()), input), kReadDone);
    EXPECT_FALSE(maps_file(path));
    ASSERT_EQ(ftruncate(writer, 0), 0);
    close(writer);
    expect_file_then_zeros(input, bytes);
}

// The descriptor of the process that names the file at the path, or -1.
int descriptor_of(const std::string& path) {
    for (int fd = 0; fd < 1024; ++fd) {
        char target[4096];
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) return fd;
    }
    return -1;
}

// As when the kernel ends a lease that a stopped process held too long: the file is cut
// short under a mapping that no lease guards. The pages gone are zeros, and the release
// says that not every byte could be read.
TEST_F(InputFile, APageGoneFromUnderTheMappingIsZerosAndAReadError) {
    ASSERT_EQ(hold_input_file(open_input_file(make(600'000).c_str()), input), kReadDone);
    const int fd = descriptor_of(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fcntl(fd, F_SETLEASE, F_UNLCK), 0);
    ASSERT_EQ(truncate(path.c_str(), 200'000), 0);
    std::string expected = bytes.substr(0, 200'000);
    expected.resize(bytes.size(), '\0');
    expect_file_then_zeros(input, expected);
    EXPECT_EQ(release_input_file(input), kReadError);
}

// The kernel's lease-break signal for the held descriptor, as it comes late to a process
// that was stopped: queued to this thread, so that it is taken before the call returns.
void late_lease_break(int fd) {
    siginfo_t info{};
    info.si_signo = SIGIO;
    info.si_code = POLL_MSG;
    info.si_fd = fd;
    ASSERT_EQ(syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGIO, &info), 0) << std::strerror(errno);
}

// A lease let go in time: the file is copied before the other process changes it, and the
// release says nothing.
TEST_F(InputFile, AChangeThatWaitsForTheCopyIsNoReadError) {
    set_file_age(make(600'000), 120);
    ASSERT_EQ(hold_input_file(open_input_file(path.c_str()), input), kReadDone);
    const int status = finish_child(start_child([&] { write_at(path, 0, 4096, std::string(8192, 'x')); }), 20);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the change did not end";
    EXPECT_EQ(release_input_file(input), kReadDone);
}

// As when the kernel ends a lease that a stopped process held too long: another process
// changes the file, then the lease break reaches the loader. The copy takes what it finds,
// and the release says that the file was not shown as it was held.
TEST_F(InputFile, AFileChangedBeforeTheCopyIsAReadError) {
    set_file_age(make(600'000), 120);  // so that the change shows in the file's time
    ASSERT_EQ(hold_input_file(open_input_file(path.c_str()), input), kReadDone);
    const int fd = descriptor_of(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fcntl(fd, F_SETLEASE, F_UNLCK), 0);
    const int status = finish_child(start_child([&] { write_at(path, 0, 4096, std::string(8192, 'x')); }), 20);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the change did not end";
    late_lease_break(fd);
    EXPECT_EQ(release_input_file(input), kReadError);
}

// The handlers pass on the signals that a program sends to the action there was before
// (the default, or a sanitizer's): the process never goes on as if none had come.
TEST_F(InputFile, SignalsSentByAProgramAreNotSwallowed) {
    make(600'000);
    for (const int sig : {SIGIO, SIGBUS}) {
        const int status = finish_child(start_child([&] {
            if (hold_input_file(open_input_file(path.c_str()), input) != kReadDone) _exit(1);
            kill(getpid(), sig);
            _exit(2);
        }));
        EXPECT_NE(status, -1) << sig;
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << sig << ": the signal was swallowed";
    }
}

}  // namespace
