// What a run leaves in a directory: a temporary file of a run killed outright is told for
// what it is and removed on the next run, and nothing else is; a user's own file set aside
// for a while comes back as it was.
#include "host/file_replace.h"
#include "host/palette_file.h"
#include "support/child.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/status_assert.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kLargest = 48;
constexpr int kLongAgo = 120;  // seconds

// A temporary file's name as replace_file makes it, for a program and process.
std::string partial_name(const std::string& program, pid_t pid, const std::string& random) {
    return ".partial-" + program + "-" + std::to_string(pid) + "-" + random;
}

const std::string kThisProgram = program_invocation_short_name;

// Whose process id a name carries.
enum class Writer { ended, running, this_process };

struct LeftoverCase {
    const char* name;
    std::string program = kThisProgram;  // the program the name gives
    Writer writer = Writer::ended;
    std::string random = "aB3xYz";       // mkstemp's part
    size_t bytes = kLargest;
    int age = kLongAgo;                  // seconds since it was last written
    bool of_another_user = false;
    bool removed = false;
    std::string file = "";               // a name of another form, in place of the one made of the above
};

const LeftoverCase kLeftovers[] = {
    {.name = "killed_runs_own_file_goes", .removed = true},
    {.name = "empty_one_goes_too", .bytes = 0, .removed = true},
    {.name = "writer_still_running", .writer = Writer::running},
    {.name = "this_process_own", .writer = Writer::this_process},
    {.name = "written_just_now", .age = 0},
    {.name = "another_programs", .program = "zrvpack"},
    {.name = "larger_than_this_program_writes", .bytes = kLargest + 1},
    {.name = "another_users", .of_another_user = true},
    {.name = "random_part_not_six", .random = "abc"},
    {.name = "no_process_id", .file = ".partial-" + kThisProgram + "-x-aB3xYz"},
    {.name = "older_form_without_program", .file = ".partial-aB3xYz"},
};

// The row's file name.
std::string leftover_name(const LeftoverCase& c) {
    if (!c.file.empty()) return c.file;
    const pid_t pid = c.writer == Writer::ended ? ended_process_id() : c.writer == Writer::running ? getppid() : getpid();
    return partial_name(c.program, pid, c.random);
}

class LeftoverFiles : public testing::TestWithParam<LeftoverCase> {};

TEST_P(LeftoverFiles, OnlyAKilledRunsOwnTemporaryFileGoes) {
    const LeftoverCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file(leftover_name(c));
    write_file(path, std::string(c.bytes, 'p'));
    write_file(dir.file("PIC.RGB"), std::string(kLargest, 'u'));
    if (c.of_another_user && (geteuid() != 0 || chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0))
        GTEST_SKIP() << "giving a file to another user needs root";
    set_file_age(path, c.age);
    set_file_age(dir.file("PIC.RGB"), c.age);
    remove_stale_partial_files(dir.path, kLargest);
    EXPECT_EQ(file_exists(path), !c.removed);
    EXPECT_TRUE(file_exists(dir.file("PIC.RGB")));
}

INSTANTIATE_TEST_SUITE_P(Files, LeftoverFiles, testing::ValuesIn(kLeftovers), RowName());

// A writer killed between making its temporary file and renaming it (here by the file
// size limit, as SIGKILL would) leaves the file, named so that the next clean-up finds it.
TEST(LeftoverFiles, AWriterKilledMidwayLeavesAFileThatTheNextCleanUpRemoves) {
    TempDir dir;
    const pid_t writer = start_child([&] {
        signal(SIGXFSZ, SIG_DFL);
        const rlimit one_byte{1, 1}, no_core{0, 0};
        setrlimit(RLIMIT_FSIZE, &one_byte);
        setrlimit(RLIMIT_CORE, &no_core);
        (void)replace_file(dir.file("PIC.RGB"), "abc", 3);
    });
    const int status = finish_child(writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) left.push_back(e.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".partial-" + kThisProgram + "-" + std::to_string(writer) + "-", 0), 0u) << left[0];
    remove_stale_partial_files(dir.path, kLargest);
    EXPECT_TRUE(file_exists(dir.file(left[0]))) << "removed while it was fresh";
    set_file_age(dir.file(left[0]), kLongAgo);
    remove_stale_partial_files(dir.path, kLargest);
    EXPECT_FALSE(file_exists(dir.file(left[0])));
}

TEST(SetAside, TheUsersFileWaitsUnderARunsOwnNameAndComesBackWhole) {
    TempDir dir;
    const std::string path = dir.file("PIC.RGB");
    write_file(path, "the user's own");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::string kept;
    ASSERT_TRUE(is_ok(set_aside_file(path.c_str(), kept)));
    EXPECT_EQ(kept, dir.file(".PIC.RGB.zrvl-" + std::to_string(getpid())));
    EXPECT_FALSE(file_exists(path));
    write_file(path, "the run's");
    give_name_back(path.c_str(), kept.c_str());
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(read_file(path), "the user's own");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_FALSE(file_exists(kept));
}

TEST(SetAside, NothingThereNothingSetAsideAndTheRunsFileGoes) {
    TempDir dir;
    const std::string path = dir.file("PIC.RGB");
    std::string kept = "stale";
    ASSERT_TRUE(is_ok(set_aside_file(path.c_str(), kept)));
    EXPECT_EQ(kept, "");
    write_file(path, "the run's");
    give_name_back(path.c_str(), kept.c_str());
    EXPECT_FALSE(file_exists(path));
}

TEST(SetAside, ADirectoryOfTheNameComesBackToo) {
    TempDir dir;
    const std::string path = dir.file("PIC.RGB");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    write_file(path + "/inside", "x");
    std::string kept;
    ASSERT_TRUE(is_ok(set_aside_file(path.c_str(), kept)));
    write_file(path, "the run's");
    give_name_back(path.c_str(), kept.c_str());
    EXPECT_EQ(read_file(path + "/inside"), "x");
}

TEST(SetAside, AFileAtTheRunsOwnNameIsNeverReplaced) {
    TempDir dir;
    const std::string path = dir.file("PIC.RGB");
    const std::string taken = dir.file(".PIC.RGB.zrvl-" + std::to_string(getpid()));
    write_file(path, "the user's own");
    write_file(taken, "another of the user's");
    std::string kept;
    EXPECT_FALSE(set_aside_file(path.c_str(), kept).ok());
    EXPECT_EQ(kept, "");
    EXPECT_EQ(read_file(path), "the user's own");
    EXPECT_EQ(read_file(taken), "another of the user's");
}

}  // namespace
