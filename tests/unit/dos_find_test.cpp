// MS-DOS style file search: wildcard matching, what is left out, order, directories.
#include "host/dos_find.h"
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

// A search of its own, as in a run that searches only this pattern.
std::vector<DosMatch> find_once(const std::string& pattern) {
    DosSearch search;
    return dos_find_files(search, pattern);
}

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
        // Past the file times' clock step, so that the run's listing stays good for wildcards too.
        usleep(50'000);
        run = new DosSearch;
        dos_find_files(*run, dir->file("first.zrv"));
    }
    static void TearDownTestSuite() {
        delete run;
        delete dir;
    }
    static TempDir* dir;
    static DosSearch* run;  // one run's search, answering every case from one reading
};
TempDir* DosFindPatterns::dir = nullptr;
DosSearch* DosFindPatterns::run = nullptr;

TEST_P(DosFindPatterns, FindsExactlyTheMatchingFilesInOrder) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(names(find_once(dir->file(c.pattern))), c.expected) << c.pattern << " alone";
    EXPECT_EQ(names(dos_find_files(*run, dir->file(c.pattern))), c.expected) << c.pattern << " later in a run";
    EXPECT_EQ(run->listings.size(), 1u);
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
        PatternCase{.name = "question mark at the end of the name",
                    .pattern = "PIC?.*",
                    .expected = {"PIC", "pic.p", "PIC.ZRV"}},
        PatternCase{.name = "star after the start of a name",
                    .pattern = "PIC*.ZRV",
                    .expected = {"PIC.ZRV", "PICTURE.ZRV"}},
        // names without wildcards: case ignored, the last dot splits, an empty extension with or without dot
        PatternCase{.name = "name in another case", .pattern = "pic.zrv", .expected = {"PIC.ZRV"}},
        PatternCase{.name = "extension in another case", .pattern = "PIC.p", .expected = {"pic.p"}},
        PatternCase{.name = "name with a dot, spelled out", .pattern = "A.B.ZRV", .expected = {"a.b.zrv"}},
        PatternCase{.name = "trailing dot finds a name without", .pattern = "ab.", .expected = {"AB"}},
        PatternCase{.name = "no dot finds a trailing dot", .pattern = "B", .expected = {"b."}},
        PatternCase{.name = "spelled-out extension cut short", .pattern = "axc.zr", .expected = {}},
        PatternCase{.name = "name starting with a dot", .pattern = ".zrv", .expected = {}},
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
    EXPECT_EQ(names(find_once(dir.file("*.*"))), (Names{"l.zrv", "real.zrv"}));
}

TEST(DosFind, SortsByUpperCaseNameThenHostName) {
    TempDir dir;
    // '_' lies between the upper and the lower case letters: a plain host sort would differ
    for (const char* name : {"_u.zrv", "pic.zrv", "b.zrv", "PIC.ZRV", "A.ZRV"}) write_file(dir.file(name), "x");
    std::vector<DosMatch> found = find_once(dir.file("*.zrv"));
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
    EXPECT_EQ(names(find_once(dir.file("sub/*.zrv"))), (Names{"one.zrv"}));
    EXPECT_EQ(names(find_once(dir.file("s?b/*.zrv"))), Names{});
    EXPECT_EQ(names(find_once(dir.file("missing/*.*"))), Names{});
    EXPECT_EQ(names(find_once(dir.file("top.zrv/*.*"))), Names{});  // a file as directory
}

TEST(DosFind, SearchesTheCurrentDirectoryWithoutDirectoryPart) {
    TempDir dir;
    write_file(dir.file("here.p"), "x");
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    Names found = names(find_once("*.P"));
    ASSERT_EQ(chdir(old), 0);
    free(old);
    EXPECT_EQ(found, (Names{"here.p"}));
}

// One run's searches, with files made and removed between them.
class DosFindRun : public testing::Test {
protected:
    Names find(const std::string& pattern) { return names(dos_find_files(search, dir.file(pattern))); }
    TempDir dir;
    DosSearch search;
};

TEST_F(DosFindRun, ReadsADirectoryOnceHoweverThePathSpellsIt) {
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", dir.file("link").c_str()), 0);
    for (const char* name : {"A.ZRV", "B.ZRV"}) write_file(dir.file("sub/") + name, "x");
    EXPECT_EQ(find("sub/a.zrv"), Names{"A.ZRV"});
    EXPECT_EQ(find("sub/./b.zrv"), Names{"B.ZRV"});
    EXPECT_EQ(find("sub//A.ZRV"), Names{"A.ZRV"});
    EXPECT_EQ(find("link/b.zrv"), Names{"B.ZRV"});
    EXPECT_EQ(find("link/../sub/*.zrv"), (Names{"A.ZRV", "B.ZRV"}));
    EXPECT_EQ(search.listings.size(), 1u);
}

TEST_F(DosFindRun, NeverFindsAFileGoneSinceTheRead) {
    for (const char* name : {"A.ZRV", "B.ZRV", "C.ZRV", "D.ZRV"}) write_file(dir.file(name), "x");
    ASSERT_EQ(mkdir(dir.file("other").c_str(), 0755), 0);
    write_file(dir.file("other/T.ZRV"), "x");
    ASSERT_EQ(symlink("other/T.ZRV", dir.file("L.ZRV").c_str()), 0);
    usleep(50'000);  // past the file times' clock step: the listing holds while the directory stays
    EXPECT_EQ(find("*.zrv"), (Names{"A.ZRV", "B.ZRV", "C.ZRV", "D.ZRV", "L.ZRV"}));
    // The link's file goes elsewhere: this directory's times stay, its listing answers.
    ASSERT_EQ(unlink(dir.file("other/T.ZRV").c_str()), 0);
    EXPECT_EQ(find("*.zrv"), (Names{"A.ZRV", "B.ZRV", "C.ZRV", "D.ZRV"}));
    EXPECT_EQ(find("l.zrv"), Names{});
    ASSERT_EQ(unlink(dir.file("B.ZRV").c_str()), 0);
    ASSERT_EQ(unlink(dir.file("C.ZRV").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("C.ZRV").c_str(), 0755), 0);
    EXPECT_EQ(find("b.zrv"), Names{});
    EXPECT_EQ(find("C.ZRV"), Names{});
    EXPECT_EQ(find("*.zrv"), (Names{"A.ZRV", "D.ZRV"}));
}

TEST_F(DosFindRun, FindsFilesMadeSinceTheReadByAWildcardOrByTheirOwnSpelling) {
    write_file(dir.file("A.ZRV"), "x");
    EXPECT_EQ(find("a.zrv"), Names{"A.ZRV"});
    write_file(dir.file("new.zrv"), "x");
    write_file(dir.file("Other.zrv"), "x");
    EXPECT_EQ(find("new.zrv"), Names{"new.zrv"});
    EXPECT_EQ(find("OTHER.ZRV"), Names{});  // made since under another case: not in the listing
    EXPECT_EQ(find("*.zrv"), (Names{"A.ZRV", "new.zrv", "Other.zrv"}));  // the directory changed: read again
    EXPECT_EQ(find("OTHER.ZRV"), Names{"Other.zrv"});
}

TEST_F(DosFindRun, ANameSpelledAsOnDiskIsThatFileAloneWithoutAListing) {
    for (const char* name : {"Pic.zrv", "PIC.ZRV", "pic.zrv"}) write_file(dir.file(name), "x");
    EXPECT_EQ(find("PIC.ZRV"), Names{"PIC.ZRV"});
    EXPECT_EQ(find("pic.zrv"), Names{"pic.zrv"});
    EXPECT_TRUE(search.listings.empty());  // the directory was never read
    // Spelled as no file is, the name finds every case of it from the listing.
    EXPECT_EQ(find("pIC.zrv"), (Names{"PIC.ZRV", "Pic.zrv", "pic.zrv"}));
    EXPECT_EQ(search.listings.size(), 1u);
}

TEST_F(DosFindRun, AWildcardSeesAFileMadeRightAfterTheRead) {
    // Changes within one step of the file times' clock may leave the directory's times as they were.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(find("*.zrv").size(), static_cast<size_t>(i));
        write_file(dir.file(std::to_string(i) + ".ZRV"), "x");
        EXPECT_EQ(find("*.zrv").size(), static_cast<size_t>(i + 1)) << i;
    }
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
    EXPECT_EQ(names(find_once(path + "/*.ZRV")), (Names{long_name}));
}

struct PathPartCase {
    const char* name;
    const char* path;
    const char* directory;
    const char* extension;
};

class DosPathParts : public testing::TestWithParam<PathPartCase> {};

TEST_P(DosPathParts, SplitIntoDirectoryAndExtension) {
    const PathPartCase& c = GetParam();
    EXPECT_EQ(dos_directory_part(c.path), c.directory);
    EXPECT_EQ(dos_extension_part(c.path), c.extension);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DosPathParts,
    testing::Values(
        PathPartCase{.name = "bare name", .path = "pic", .directory = "", .extension = ""},
        PathPartCase{.name = "name and extension", .path = "pic.zrv", .directory = "", .extension = ".zrv"},
        PathPartCase{.name = "the last dot begins it", .path = "a.b.ZRV", .directory = "", .extension = ".ZRV"},
        PathPartCase{.name = "a dot alone", .path = "pic.", .directory = "", .extension = "."},
        PathPartCase{.name = "in a directory", .path = "sub/pic.p", .directory = "sub/", .extension = ".p"},
        // a dot in the directory is not an extension
        PathPartCase{.name = "dot in the directory", .path = "dir.x/pic", .directory = "dir.x/", .extension = ""},
        PathPartCase{.name = "absolute wildcard", .path = "/abs/dir/*.*", .directory = "/abs/dir/", .extension = ".*"},
        PathPartCase{.name = "in the root", .path = "/x", .directory = "/", .extension = ""}),
    RowName());

TEST(DosFind, UpperCaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(dos_upper("pic_1.zRv"), "PIC_1.ZRV");
    EXPECT_EQ(dos_upper("\xe9\x83t\x82\xa0z"), "\xe9\x83T\x82\xa0Z");  // bytes of other scripts stay
    // In a code page 932 name the second byte of a full-width character is no letter: フ
    // (83 74) stays フ and does not become サ (83 54); in a UTF-8 name every a..z changes.
    EXPECT_EQ(dos_upper("\x83\x74\x82\x70.zrv"), "\x83\x74\x82\x70.ZRV");
    EXPECT_EQ(dos_upper("\xe3\x81\x81" "a.zrv"), "\xe3\x81\x81" "A.ZRV");
}

TEST(DosFind, CodePage932NamesMatchByTheirOwnCharacters) {
    TempDir dir;
    write_file(dir.file("\x83\x74.zrv"), "x");  // フ.zrv
    write_file(dir.file("\x83\x54.zrv"), "x");  // サ.zrv
    EXPECT_EQ(names(find_once(dir.file("\x83\x54*.ZRV"))), Names{"\x83\x54.zrv"});
    EXPECT_EQ(names(find_once(dir.file("\x83\x74.ZRV"))), Names{"\x83\x74.zrv"});
    const std::vector<DosMatch> all = find_once(dir.file("*.zrv"));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].upper_name, "\x83\x54.ZRV");
    EXPECT_EQ(all[1].upper_name, "\x83\x74.ZRV");
}

}  // namespace
