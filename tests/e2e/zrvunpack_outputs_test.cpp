// zrvunpack's outputs that cannot be written: an output directory that cannot be made says
// why.
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
