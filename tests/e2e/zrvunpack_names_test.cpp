// zrvunpack and zrvpack with the names a game's folder has: code page 932 file names as
// copied from the machine's disks, and X.ZRV beside X.P.
#include "png/png_io.h"
#include "support/device_dir.h"
#include "support/json_schema.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/screen_dump.h"
#include "support/status_assert.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// カード.ZRV in code page 932, as the machine's disks hold it; not UTF-8.
const std::string kCardCp932 = "\x83J\x81[\x83h.ZRV";
// The same name in UTF-8, as the tools should show it: 83 4A, 81 5B and 83 68 in code page 932 are
// カ, ー and ド.
const std::string kCardUtf8 = "カード.ZRV";

// True when the text is UTF-8.
bool is_utf8_text(const std::string& text) {
    // Building the JSON string checks nothing. It is dump() that throws on bytes that are not
    // UTF-8, so the text has to be written out, though the result is dropped.
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Throws on text that is not JSON, which fails the calling test at that point.
nlohmann::json json_of(const std::string& text) { return nlohmann::json::parse(text); }

// Output is for people and for JSON readers, so both forms are checked: the name has to be
// converted in each, and the JSON also has to keep the bytes the disk holds.
TEST(Cp932Names, InfoShowsTheNameAndItsOwnTextAsUtf8) {
    DeviceDir scene;
    write_file(scene.dir.file(kCardCp932), tiny_zrv(1, 2, "abcd"));
    const ProcessResult lines = scene.run("zrvunpack", {"--info", "*"});
    ASSERT_EQ(lines.exit_code, 0) << lines.err;
    EXPECT_TRUE(is_utf8_text(lines.out)) << lines.out;
    // Two spaces part the name from the picture number, 0 for the file's only picture.
    EXPECT_NE(lines.out.find(kCardUtf8 + "  0"), std::string::npos) << lines.out;
    EXPECT_NE(lines.out.find("8×1"), std::string::npos) << lines.out;
    const ProcessResult document = scene.run("zrvunpack", {"--info", "--json", "*"});
    ASSERT_EQ(document.exit_code, 0) << document.err;
    EXPECT_TRUE(follows_schema(document.out, man_page_schema("zrvunpack.1")));
    // A copy, not a reference: the parsed document is a temporary that is gone after this
    // statement.
    const nlohmann::json file = json_of(document.out)["files"][0];
    EXPECT_EQ(file["name"], kCardUtf8);
    // The ten bytes of the name on disk in hex, 2e5a5256 being ".ZRV". The UTF-8 name alone would
    // not tell which bytes the file was found under.
    EXPECT_EQ(file["name_bytes"], "834a815b83682e5a5256");
}

// The columns of the lines line up on a terminal, where a kanji or kana takes two.
TEST(Cp932Names, InfoColumnsLineUpWithWideCharacters) {
    DeviceDir scene;
    write_file(scene.dir.file(kCardCp932), tiny_zrv(1, 2, "abcd"));
    // At 12 columns the widest name, so it sets where the next column starts for both files.
    write_file(scene.dir.file("LONGNAME.ZRV"), tiny_zrv(1, 2, "abcd"));
    const ProcessResult r = scene.run("zrvunpack", {"--info", "*"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // "カード.ZRV" takes 3 x 2 + 4 columns, "LONGNAME.ZRV" 12: two spaces more after the first.
    EXPECT_NE(r.out.find("\n" + kCardUtf8 + "    0 "), std::string::npos) << r.out;
    // The leading line break ties the name to the start of its line; the heading comes first, so
    // even the first file has one before it.
    EXPECT_NE(r.out.find("\nLONGNAME.ZRV  0 "), std::string::npos) << r.out;
}

TEST(Cp932Names, UnpackedAndPackedIntoADirectoryTheFileKeepsItsName) {
    DeviceDir scene;
    // Two pictures, so the unpacked PNGs are numbered -000 and -001.
    const std::string bytes = tiny_zrv(1, 2, "abcd") + tiny_zrv(3, 4, "efgh");
    write_file(scene.dir.file(kCardCp932), bytes);
    const ProcessResult unpacked = scene.run("zrvunpack", {"-o", "out", "*"});
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
    EXPECT_TRUE(file_exists(scene.dir.file("out/カード-001.png")));
    const nlohmann::json manifest = json_of(read_file(scene.dir.file("out/カード.json")));
    EXPECT_EQ(manifest["source"], kCardUtf8);
    EXPECT_EQ(manifest["source_bytes"], "834a815b83682e5a5256");
    // Made beforehand, so that -o names a directory and zrvpack has to take the file's name from
    // the manifest.
    std::filesystem::create_directory(scene.dir.file("again"));
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "out/カード.json", "-o", "again"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    // Looked up by the code page 932 bytes: a file written under the UTF-8 name would not be found
    // here.
    ASSERT_TRUE(file_exists(scene.dir.file("again/" + kCardCp932)));
    const std::string start = random_dump(1);
    // Compared by what they draw over one and the same starting screen, so the packed file may
    // differ in its bytes but not in its picture.
    EXPECT_EQ(show_on(scene, start, "again/" + kCardCp932), show_on(scene, start, kCardCp932));
    // The screen too, under the converted name.
    const ProcessResult screens = scene.run("zrvunpack", {"--screens", "-o", "screens", "*"});
    ASSERT_EQ(screens.exit_code, 0) << screens.err;
    // Both pictures go into one screen, so this name carries no picture number.
    EXPECT_TRUE(file_exists(scene.dir.file("screens/カード.png")));
}

TEST(Cp932Names, MessagesNameTheFileAndItsOutputsInUtf8) {
    DeviceDir scene;
    // Plane 0 copied from itself: a picture that depends on the screen before it.
    write_file(scene.dir.file(kCardCp932), zrv_header(0, 10, 10, 1, 2) + "\x82" + "\x16" "abcdef");
    const ProcessResult r = scene.run("zrvunpack", {"*"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The whole of standard error is compared, so the note has to be the only message, and the
    // exit code above stays 0 with it.
    EXPECT_EQ(r.err, "zrvunpack: " + kCardUtf8 + ": picture 0 (カード-000.png) depends on what the screen held before "
                     "it; its PNG shows it on a cleared screen\n");
}

TEST(Cp932Names, ANameNeitherUtf8NorCp932IsRefused) {
    DeviceDir scene;
    // 9B opens a two-byte character in code page 932, but "." cannot be its second byte; in UTF-8,
    // 9B cannot follow "x" as it only continues a character.
    write_file(scene.dir.file("x\x9b.ZRV"), tiny_zrv(0, 0, "abcd"));
    const ProcessResult r = scene.run("zrvunpack", {"*"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("neither UTF-8 nor code page 932"), std::string::npos) << r.err;
}

TEST(Cp932Names, APackIntoADirectoryRefusesASourceThatIsNoFileName) {
    DeviceDir scene;
    write_file(scene.dir.file("A.ZRV"), tiny_zrv(0, 0, "abcd"));
    ASSERT_EQ(scene.run("zrvunpack", {"A.ZRV"}).exit_code, 0);
    std::string manifest = read_file(scene.dir.file("A.json"));
    // 7 is the length of "A.ZRV" with its quotes. Were the name not in the manifest, find would
    // give npos and replace would throw.
    manifest.replace(manifest.find("\"A.ZRV\""), 7, "\"../A.ZRV\"");
    write_file(scene.dir.file("A.json"), manifest);
    std::filesystem::create_directory(scene.dir.file("d"));
    const ProcessResult r = scene.run("zrvpack", {"--manifest", "A.json", "-o", "d"});
    EXPECT_EQ(r.exit_code, 1);
    // Joined to the directory, the name would be d/../A.ZRV, which is the input file itself.
    EXPECT_NE(r.err.find("is no .ZRV or .P file name"), std::string::npos) << r.err;
}

// One run over the same three files; options go before "-o out" on the command line.
struct ExtensionCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> written;  // files that must be there
    std::vector<std::string> absent;   // files that must not
};

// CARD.ZRV and CARD.P would both become CARD.json or CARD.png, so each keeps its extension;
// LAND.ZRV has no such partner and loses it unless --keep-extension is given.
const ExtensionCase kExtensionCases[] = {
    {.name = "parts keep the extension where names meet",
     .options = {},
     .written = {"out/CARD.ZRV-000.png", "out/CARD.ZRV.json", "out/CARD.P-000.png", "out/CARD.P.json",
                 "out/LAND-000.png", "out/LAND.json"},
     .absent = {"out/CARD-000.png", "out/CARD.json"}},
    {.name = "screens keep the extension where names meet",
     .options = {"--screens"},
     .written = {"out/CARD.ZRV.png", "out/CARD.P.png", "out/LAND.png"},
     .absent = {"out/CARD.png"}},
    {.name = "keep extension always",
     .options = {"--keep-extension"},
     .written = {"out/CARD.ZRV.json", "out/CARD.P.json", "out/LAND.ZRV-000.png", "out/LAND.ZRV.json"},
     .absent = {"out/LAND.json"}},
};

class SameNames : public testing::TestWithParam<ExtensionCase> {};

TEST_P(SameNames, BothFilesOfOneNameAreUnpackedInOneRun) {
    const ExtensionCase& c = GetParam();
    DeviceDir scene;
    std::filesystem::create_directory(scene.dir.file("game"));
    write_file(scene.dir.file("game/CARD.ZRV"), tiny_zrv(0, 0, "abcd"));
    // Unlike CARD.ZRV, two pictures at other places, so the two files differ in content as well as
    // name.
    write_file(scene.dir.file("game/CARD.P"), tiny_zrv(2, 2, "efgh") + tiny_zrv(4, 4, "ijkl"));
    write_file(scene.dir.file("game/LAND.ZRV"), tiny_zrv(6, 6, "mnop"));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "out", "game/*"});
    const ProcessResult r = scene.run("zrvunpack", args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& file : c.written) EXPECT_TRUE(file_exists(scene.dir.file(file))) << file;
    // A short name found here would mean that one CARD file was written without its extension,
    // where the other could overwrite it.
    for (const std::string& file : c.absent) EXPECT_FALSE(file_exists(scene.dir.file(file))) << file;
}

INSTANTIATE_TEST_SUITE_P(Extensions, SameNames, testing::ValuesIn(kExtensionCases), RowName());

// The cases above run as Extensions/SameNames, so this plain test can use the suite name without
// mixing fixtures.
TEST(SameNames, EachManifestPacksItsOwnFile) {
    DeviceDir scene;
    const std::string zrv = tiny_zrv(0, 0, "abcd"), p = tiny_zrv(2, 2, "efgh") + tiny_zrv(4, 4, "ijkl");
    write_file(scene.dir.file("CARD.ZRV"), zrv);
    write_file(scene.dir.file("CARD.P"), p);
    // Named without an extension, CARD stands for both files, and both manifests are needed below.
    ASSERT_EQ(scene.run("zrvunpack", {"-o", "out", "CARD"}).exit_code, 0);
    ASSERT_EQ(scene.run("zrvpack", {"--manifest", "out/CARD.ZRV.json", "-o", "RE.ZRV"}).exit_code, 0);
    ASSERT_EQ(scene.run("zrvpack", {"--manifest", "out/CARD.P.json", "-o", "RE.P"}).exit_code, 0);
    const std::string start = random_dump(1);
    EXPECT_EQ(show_on(scene, start, "RE.ZRV"), show_on(scene, start, "CARD.ZRV"));
    EXPECT_EQ(show_on(scene, start, "RE.P"), show_on(scene, start, "CARD.P"));
    // Shows that the comparison can tell the two files apart; otherwise the two checks above could
    // pass with the manifests mixed up.
    EXPECT_NE(show_on(scene, start, "RE.ZRV"), show_on(scene, start, "RE.P"));
}

}  // namespace
