// zrvunpack's outputs that cannot be written: an output directory that cannot be made says
// why, and a file system that takes no more stops the run at the first output it refuses.
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

struct OutputDirCase {
    const char* name;
    std::string dir;  // -o DIR, beside a link "gone" to nothing and a file "plain"
    std::string says;
};

const OutputDirCase kOutputDirs[] = {
    {.name = "dangling link", .dir = "gone", .says = "zrvunpack: gone: a symbolic link to nowhere, which does not exist\n"},
    {.name = "inside a dangling link", .dir = "gone/out",
     .says = "zrvunpack: gone: a symbolic link to nowhere, which does not exist\n"},
    {.name = "a file", .dir = "plain", .says = "zrvunpack: plain: Not a directory\n"},
};

class UnpackOutputDir : public testing::TestWithParam<OutputDirCase> {};

TEST_P(UnpackOutputDir, ThatCannotBeMadeSaysWhy) {
    const OutputDirCase& c = GetParam();
    TempDir dir;
    write_file(dir.file("ONE.ZRV"), tiny_zrv(0, 0, "abcd"));
    write_file(dir.file("plain"), "a file");
    ASSERT_EQ(symlink("nowhere", dir.file("gone").c_str()), 0);
    const ProcessResult r = run_process("zrvunpack", {"-q", "-o", c.dir, "ONE.ZRV"}, {.cwd = dir.path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.says);
    EXPECT_FALSE(file_exists(dir.file("nowhere")));
}

INSTANTIATE_TEST_SUITE_P(Faults, UnpackOutputDir, testing::ValuesIn(kOutputDirs), RowName());

// As on a full disk: no output file may grow past 2 KiB (ulimit -f in 512-byte blocks,
// SIGXFSZ ignored, so a write past it fails as ENOSPC would), and each input's PNG is larger.
TEST(UnpackFullDisk, StopsAtTheFirstOutputThatCannotBeWritten) {
    TempDir dir;
    std::mt19937 rng(7);
    std::vector<std::string> args = {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"", bin_path("zrvunpack"),
                                     "-q", "-o", "out"};
    for (const char* name : {"A.ZRV", "B.ZRV", "C.ZRV", "D.ZRV"}) {
        std::string noise(4 * 20 * 100, '\0');
        for (char& c : noise) c = static_cast<char>(rng());
        write_file(dir.file(name), zrv_header(0, 0, 0, 20, 100) + zrv_literals(noise));
        args.push_back(name);
    }
    const ProcessResult r = run_process("/bin/sh", args, {.cwd = dir.path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "zrvunpack: out/A-000.png: File too large; the run stops here\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("out")))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, std::vector<std::string>{}) << "written after the failure: " << left.front();
}

}  // namespace
