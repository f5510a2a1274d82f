// MS-DOS style file search: wildcard matching, what is left out, order, directories.
#include "pc98/dos_find.h"
#include "support/process.h"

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
        PatternCase{"pic.*", {"PIC", "pic.p", "PIC.ZRV"}},
        PatternCase{"*.zrv", {"a.b.zrv", "AC.zrv", "axc.zrv", "PIC.ZRV", "PICTURE.ZRV", "Zeta.Zrv"}},
        PatternCase{"*.p", {"ABC.P", "pic.p"}},
        // '?' is one character, so AC does not match A?C
        PatternCase{"A?C.*", {"ABC.P", "axc.zrv"}},
        // '?' past the end of the name matches nothing
        PatternCase{"AB??.*", {"AB", "ABC.P"}},
        // characters after '*' in the same part are ignored
        PatternCase{"P*URE.ZRV", {"PIC.ZRV", "PICTURE.ZRV"}},
        PatternCase{"*.Z*X", {"a.b.zrv", "AC.zrv", "axc.zrv", "PIC.ZRV", "PICTURE.ZRV", "Zeta.Zrv"}},
        // the extension is what follows the last dot
        PatternCase{"a.b.*", {"a.b.zrv"}},
        PatternCase{"A.*", {}},
        // no dot: only names without extension; a trailing dot is an empty extension
        PatternCase{"*", {"AB", "b.", "PIC"}},
        PatternCase{"pic", {"PIC"}},
        PatternCase{"b.", {"b."}},
        PatternCase{"PIC.ZR", {}},
        PatternCase{"note.t?t", {"note.txt"}},
        PatternCase{"*.*", {"a.b.zrv", "AB", "ABC.P", "AC.zrv", "axc.zrv", "b.", "note.txt", "PIC", "pic.p",
                            "PIC.ZRV", "PICTURE.ZRV", "Zeta.Zrv"}}));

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
        {"pic", "", ""},
        {"pic.zrv", "", ".zrv"},
        {"a.b.ZRV", "", ".ZRV"},
        {"pic.", "", "."},
        {"sub/pic.p", "sub/", ".p"},
        {"dir.x/pic", "dir.x/", ""},  // a dot in the directory is not an extension
        {"/abs/dir/*.*", "/abs/dir/", ".*"},
        {"/x", "/", ""},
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
