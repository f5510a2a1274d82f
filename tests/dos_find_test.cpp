// MS-DOS style file search: wildcard matching, what is left out, order, directories.
#include "pc98/dos_find.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The host names of the matches, in the order they came.
std::vector<std::string> names(const std::vector<DosMatch>& matches) {
    std::vector<std::string> out;
    for (const DosMatch& m : matches) out.push_back(m.name);
    return out;
}

using Names = std::vector<std::string>;

struct PatternCase {
    const char* name;
    const char* pattern;
    Names expected;
};

// A directory of picture-like files with mixed case and shapes of names.
class DosFindPatterns : public ::testing::TestWithParam<PatternCase> {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        for (const char* name : {"PIC.ZRV", "pic.p", "PIC", "PICTURE.ZRV", "a.b.zrv", "ABC.P", "axc.zrv",
                                 "AC.zrv", "AB", "note.txt", "Zeta.Zrv", "b."})
            write_file(dir->file(name), "x");
    }
    static void TearDownTestSuite() { delete dir; }
    static TempDir* dir;
};
TempDir* DosFindPatterns::dir = nullptr;

TEST_P(DosFindPatterns, FindsExactlyTheMatchingFilesInOrder) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(names(dos_find_files(dir->file(c.pattern))), c.expected) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Wildcards, DosFindPatterns,
    ::testing::Values(
        // an argument without extension is searched as name.*: extensionless files too
        PatternCase{.name = "any extension", .pattern = "pic.*", .expected = {"PIC", "pic.p", "PIC.ZRV"}},
        PatternCase{.name = "any name",
                    .pattern = "*.zrv",
                    .expected = {"a.b.zrv", "AC.zrv", "axc.zrv", "PIC.ZRV", "PICTURE.ZRV", "Zeta.Zrv"}},
        PatternCase{.name = "any name of a one-letter extension", .pattern = "*.p", .expected = {"ABC.P", "pic.p"}},
        // '?' is one character, so AC does not match A?C
        PatternCase{.name = "question mark is one character", .pattern = "A?C.*", .expected = {"ABC.P", "axc.zrv"}},
        // '?' past the end of the name matches nothing
        PatternCase{.name = "question marks past the end of the name", .pattern = "AB??.*", .expected = {"AB", "ABC.P"}},
        // characters after '*' in the same part are ignored
        PatternCase{.name = "characters after a star in the name",
                    .pattern = "P*URE.ZRV",
                    .expected = {"PIC.ZRV", "PICTURE.ZRV"}},
        PatternCase{.name = "characters after a star in the extension",
                    .pattern = "*.Z*X",
                    .expected = {"a.b.zrv", "AC.zrv", "axc.zrv", "PIC.ZRV", "PICTURE.ZRV", "Zeta.Zrv"}},
        // the extension is what follows the last dot
        PatternCase{.name = "name with a dot", .pattern = "a.b.*", .expected = {"a.b.zrv"}},
        PatternCase{.name = "extension after the last dot", .pattern = "A.*", .expected = {}},
        // no dot: only names without extension; a trailing dot is an empty extension
        PatternCase{.name = "star without a dot", .pattern = "*", .expected = {"AB", "b.", "PIC"}},
        PatternCase{.name = "name without a dot", .pattern = "pic", .expected = {"PIC"}},
        PatternCase{.name = "trailing dot", .pattern = "b.", .expected = {"b."}},
        PatternCase{.name = "extension cut short", .pattern = "PIC.ZR", .expected = {}},
        PatternCase{.name = "question mark in the extension", .pattern = "note.t?t", .expected = {"note.txt"}},
        PatternCase{.name = "star dot star",
                    .pattern = "*.*",
                    .expected = {"a.b.zrv", "AB", "ABC.P", "AC.zrv", "axc.zrv", "b.", "note.txt", "PIC", "pic.p",
                                 "PIC.ZRV", "PICTURE.ZRV", "Zeta.Zrv"}}),
    RowName());

TEST(DosFind, FindsOnlyOrdinaryVisibleFiles) {
    TempDir dir;
    write_file(dir.file("real.zrv"), "x");
    write_file(dir.file(".x.zrv"), "x");
    ASSERT_EQ(mkdir(dir.file("x.zrv").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.file("f.zrv").c_str(), 0644), 0);
    ASSERT_EQ(symlink("x.zrv", dir.file("d.zrv").c_str()), 0);       // to a directory
    ASSERT_EQ(symlink("real.zrv", dir.file("l.zrv").c_str()), 0);    // to a file: kept
    ASSERT_EQ(symlink("missing", dir.file("m.zrv").c_str()), 0);     // dangling
    EXPECT_EQ(names(dos_find_files(dir.file("*.*"))), (Names{"l.zrv", "real.zrv"}));
}

TEST(DosFind, SortsByUpperCaseNameThenHostName) {
    TempDir dir;
    // '_' lies between the upper and the lower case letters: a plain host sort would differ
    for (const char* name : {"_u.zrv", "pic.zrv", "b.zrv", "PIC.ZRV", "A.ZRV"}) write_file(dir.file(name), "x");
    std::vector<DosMatch> found = dos_find_files(dir.file("*.zrv"));
    EXPECT_EQ(names(found), (Names{"A.ZRV", "b.zrv", "PIC.ZRV", "pic.zrv", "_u.zrv"}));
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[1].upper_name, "B.ZRV");
    EXPECT_EQ(found[3].upper_name, "PIC.ZRV");
}

TEST(DosFind, SearchesTheDirectoryPartLiterally) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    write_file(dir.file("sub/one.zrv"), "x");
    write_file(dir.file("top.zrv"), "x");
    EXPECT_EQ(names(dos_find_files(dir.file("sub/*.zrv"))), (Names{"one.zrv"}));
    EXPECT_EQ(names(dos_find_files(dir.file("s?b/*.zrv"))), Names{});
    EXPECT_EQ(names(dos_find_files(dir.file("missing/*.*"))), Names{});
    EXPECT_EQ(names(dos_find_files(dir.file("top.zrv/*.*"))), Names{});  // a file as directory
}

TEST(DosFind, SearchesTheCurrentDirectoryWithoutDirectoryPart) {
    TempDir dir;
    write_file(dir.file("here.p"), "x");
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    Names found = names(dos_find_files("*.P"));
    ASSERT_EQ(chdir(old), 0);
    free(old);
    EXPECT_EQ(found, (Names{"here.p"}));
}

TEST(DosFind, WorksOnPathsLongerThan255Characters) {
    TempDir dir;
    std::string path = dir.path;
    for (int i = 0; i < 3; ++i) {
        path += "/" + std::string(100, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    }
    std::string long_name = std::string(200, 'n') + ".zrv";
    write_file(path + "/" + long_name, "x");
    ASSERT_GT(path.size(), 255u);
    EXPECT_EQ(names(dos_find_files(path + "/*.ZRV")), (Names{long_name}));
}

struct PathPartCase {
    const char* path;
    const char* directory;
    const char* extension;
};

TEST(DosFind, SplitsDirectoryAndExtension) {
    const PathPartCase cases[] = {
        {.path = "pic", .directory = "", .extension = ""},
        {.path = "pic.zrv", .directory = "", .extension = ".zrv"},
        {.path = "a.b.ZRV", .directory = "", .extension = ".ZRV"},
        {.path = "pic.", .directory = "", .extension = "."},
        {.path = "sub/pic.p", .directory = "sub/", .extension = ".p"},
        // a dot in the directory is not an extension
        {.path = "dir.x/pic", .directory = "dir.x/", .extension = ""},
        {.path = "/abs/dir/*.*", .directory = "/abs/dir/", .extension = ".*"},
        {.path = "/x", .directory = "/", .extension = ""},
    };
    for (const PathPartCase& c : cases) {
        EXPECT_EQ(dos_directory_part(c.path), c.directory) << c.path;
        EXPECT_EQ(dos_extension_part(c.path), c.extension) << c.path;
    }
}

TEST(DosFind, UpperCaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(dos_upper("pic_1.zRv"), "PIC_1.ZRV");
    EXPECT_EQ(dos_upper("\xe9\x83t\x82\xa0z"), "\xe9\x83T\x82\xa0Z");  // bytes of other scripts stay
}

}  // namespace
