// The run driver end to end: the three kinds of run, file arguments and their messages,
// exit codes, and what reaches the screen device.
#include "support/console_texts.h"
#include "support/cp932.h"
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {


std::string usage_text() {
    return cp932(
        "PC-9801“\x1b[20m青嵐Ⅱ～Kestrelmoor～\x1b[m\x1b[m”\n"
        "Graphics Loader Version 1.01  Linux host edition\n"
        "\n"
        "\tUsage : ZRVL [Option] Filename[.ZRV|.P]... （[]内は省略可） \n"
        "\n"
        "\t-Options-\n"
        "\t-I    : ファイル情報の表示\n"
        "\t-C    : 画面クリア\n"
        "\t-Vn   : トーンをn%にして表示\n"
        "\t-R    : パレットファイル（.rgb）出力\n"
        "\t-Pn   : ７種類のパレットを指定（n省略時パレット設定なし）\n"
        "\t-K[n] : 画面表示後キー入力待ち。終了後トーンをn%に。\n"
        "\t-T    : テキスト画面のＯＦＦ\n"
        "\t-M    : MAG 形式でセーブ（MAGDSAVE 使用）\n"
        "\t-Es   : セーバー指定（EX. -Emag）\n"
        "\t-?,H  : ヘルプ\n"
        "\n");
}

std::string not_found(const std::string& pattern) { return "\"" + pattern + "\" : " + cp932("ファイルがみつかりません。\n"); }
std::string found(const std::string& name) { return "\"" + name + "\"\n"; }

class Driver : public testing::Test {
protected:
    // zrvl in the directory on its device; the input on a pipe, or /dev/null without.
    ProcessResult zrvl(const std::vector<std::string>& args, const std::string& input = "") {
        return place.run("zrvl", args, input);
    }
    // zrvl as a user whose file modes count (nobody, when the tests run as root), in the
    // directory opened to it.
    ProcessResult zrvl_unprivileged(const std::vector<std::string>& args) {
        chmod(dir.path.c_str(), 0777);
        ProcessOptions options = place.options();
        options.unprivileged = true;
        return run_process("zrvl", args, options);
    }
    const std::string& device_path() const { return place.device; }
    ScreenDevice& screen() { return place.screen(); }
    void fill_planes(uint8_t value) {
        for (auto& plane : screen().planes) std::fill(std::begin(plane), std::end(plane), value);
    }
    DeviceDir place;
    const TempDir& dir = place.dir;
};

// The driver's fixture for a table: each row a test of its own.
template <class Row>
class DriverRows : public Driver, public testing::WithParamInterface<Row> {};

// A row that is a command line and what it must do.
struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
};

using UsageRun = DriverRows<ArgsCase>;

TEST_P(UsageRun, WritesTheUsageTextAndNeverTouchesTheDevice) {
    write_file(dir.file("A.ZRV"), tiny_zrv(0, 0, "abcd"));
    ProcessResult r = zrvl(GetParam().args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, usage_text());
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(file_exists(device_path()));
}

INSTANTIATE_TEST_SUITE_P(Arguments, UsageRun,
                         testing::Values(ArgsCase{.name = "no arguments", .args = {}},
                                         ArgsCase{.name = "info alone", .args = {"-I"}},
                                         ArgsCase{.name = "tone and key wait alone", .args = {"-V30", "/K"}},
                                         ArgsCase{.name = "help before a file", .args = {"-?", "A.ZRV"}},
                                         ArgsCase{.name = "help after a file", .args = {"A.ZRV", "-h"}}),
                         RowName());

using ClearOnlyRun = DriverRows<ArgsCase>;

TEST_P(ClearOnlyRun, ClearsThePlanesSilently) {
    fill_planes(0x5A);
    screen().text_hidden = 1;
    ProcessResult r = zrvl(GetParam().args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(screen().planes[p][0], 0);
        EXPECT_EQ(screen().planes[p][31999], 0);
        EXPECT_EQ(screen().planes[p][32000], 0x5A);  // off-screen memory is not the screen
    }
    EXPECT_EQ(screen().graphics_on, 0);  // the display is not opened
    EXPECT_EQ(screen().text_hidden, 1);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ClearOnlyRun,
                         testing::Values(ArgsCase{.name = "clear alone", .args = {"-C"}},
                                         ArgsCase{.name = "clear and help", .args = {"-C", "-?"}},
                                         ArgsCase{.name = "lower clear and info", .args = {"/c", "-I"}}),
                         RowName());

TEST_F(Driver, PictureRunShowsPicturesAndEndsWithTheConsoleGivenBack) {
    write_file(dir.file("A.ZRV"), tiny_zrv(2, 1, "abcd"));
    ProcessResult r = zrvl({"A.ZRV"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, found("A.ZRV"));
    EXPECT_EQ(r.err, kHideKeysLine + kShowKeysLine);
    EXPECT_EQ(screen().planes[0][82], 'a');
    EXPECT_EQ(screen().planes[3][82], 'd');
    EXPECT_EQ(screen().graphics_on, 1);
    EXPECT_EQ(screen().analog_mode, 1);
    EXPECT_EQ(screen().mode_640x400, 1);
}

TEST_F(Driver, WithoutClearPicturesDrawOverTheLastRun) {
    fill_planes(0x77);
    write_file(dir.file("A.ZRV"), tiny_zrv(0, 0, "abcd"));
    zrvl({"A.ZRV"});
    EXPECT_EQ(screen().planes[0][0], 'a');
    EXPECT_EQ(screen().planes[0][1], 0x77);
    zrvl({"-C", "A.ZRV"});
    EXPECT_EQ(screen().planes[0][0], 'a');
    EXPECT_EQ(screen().planes[0][1], 0);
}

struct FileArgumentCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
};

std::vector<FileArgumentCase> file_argument_rows() {
    return {
        {.name = "missing file", .args = {"nofile.zrv"}, .out = not_found("NOFILE.ZRV")},
        {.name = "missing name with any extension", .args = {"nofile"}, .out = not_found("NOFILE.*")},
        // sorted by upper-case name; .TXT passed over
        {.name = "name without extension", .args = {"pic"}, .out = found("PIC.P") + found("PIC.ZRV")},
        {.name = "every file with info", .args = {"*.*", "-I"},
         .out = found("PIC.P") + "Type     : zrv\n" + cp932("パレット情報なし\n") + "Size     :   8 *   1\n\n" +
                found("PIC.ZRV") + "Type     : zrv\n" + cp932("パレット情報なし\n") + "Size     :   8 *   1\n\n"},
        {.name = "wildcard of no picture", .args = {"*.txt"}, .out = ""},
        {.name = "directory", .args = {"sub"}, .out = not_found("SUB.*")},
        {.name = "directory named as a picture", .args = {"sub/deep.zrv"}, .out = not_found("SUB/DEEP.ZRV")},
        {.name = "wildcard in a directory", .args = {"sub/*.zrv"}, .out = found("OTHER.ZRV")},
        {.name = "empty argument", .args = {""}, .out = not_found(".*")},
        {.name = "missing then found", .args = {"nofile", "pic.zrv"}, .out = not_found("NOFILE.*") + found("PIC.ZRV")},
        // a list as a shell expands it: every name searched as it stands, however often
        {.name = "list as a shell expands it",
         .args = {"PIC.P", "pic.zrv", "PIC.P", "./pic.p", "sub/other.zrv", "SUB/OTHER.ZRV", "sub/../pic.txt"},
         .out = found("PIC.P") + found("PIC.ZRV") + found("PIC.P") + found("PIC.P") + found("OTHER.ZRV") +
                not_found("SUB/OTHER.ZRV")},
    };
}

class FileArguments : public DriverRows<FileArgumentCase> {
protected:
    void SetUp() override {
        mkdir(dir.file("sub").c_str(), 0755);
        mkdir(dir.file("sub/deep.zrv").c_str(), 0755);  // a directory is never a match
        write_file(dir.file("pic.zrv"), tiny_zrv(0, 0, "1234"));
        write_file(dir.file("PIC.P"), tiny_zrv(1, 0, "5678"));
        write_file(dir.file("pic.txt"), "not a picture");
        write_file(dir.file("sub/other.zrv"), tiny_zrv(2, 0, "9abc"));
    }
};

TEST_P(FileArguments, AndTheirMessages) {
    const FileArgumentCase& c = GetParam();
    ProcessResult r = zrvl(c.args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, kHideKeysLine + kShowKeysLine);
}

INSTANTIATE_TEST_SUITE_P(Arguments, FileArguments, testing::ValuesIn(file_argument_rows()), RowName());

TEST_F(Driver, PaletteFileOfAFileElsewhereLandsInTheCurrentDirectory) {
    mkdir(dir.file("sub").c_str(), 0755);
    write_file(dir.file("sub/pic1.zrv"), tiny_zrv(0, 0, "abcd"));
    ProcessResult r = zrvl({"-R", "sub/PIC1"});
    EXPECT_EQ(r.out, found("PIC1.ZRV"));
    EXPECT_EQ(read_file(dir.file("PIC1.RGB")).size(), 48u);
    EXPECT_FALSE(file_exists(dir.file("sub/PIC1.RGB")));
    EXPECT_EQ(screen().planes[0][0], 'a');
}

TEST_F(Driver, AnUnopenableFileIsSkipped) {
    write_file(dir.file("A.ZRV"), tiny_zrv(0, 0, "aaaa"));
    write_file(dir.file("B.ZRV"), tiny_zrv(1, 0, "bbbb"));
    write_file(dir.file("C.ZRV"), tiny_zrv(2, 0, "cccc"));
    chmod(dir.file("B.ZRV").c_str(), 0);
    const ProcessResult r = zrvl_unprivileged({"A.ZRV", "B.ZRV", "C.ZRV"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, found("A.ZRV") + found("B.ZRV") + cp932("\tファイルがオープンできません。\n") + "\n" +
                         found("C.ZRV"));
    EXPECT_EQ(screen().planes[0][0], 'a');
    EXPECT_EQ(screen().planes[0][1], 0);
    EXPECT_EQ(screen().planes[0][2], 'c');
}

TEST_F(Driver, ADirectoryThatCannotBeReadFindsNothingEvenByName) {
    mkdir(dir.file("locked").c_str(), 0755);
    write_file(dir.file("locked/A.ZRV"), tiny_zrv(0, 0, "aaaa"));
    write_file(dir.file("B.ZRV"), tiny_zrv(1, 0, "bbbb"));
    chmod(dir.file("locked").c_str(), 0311);  // its files can be reached, its names not listed
    const ProcessResult r = zrvl_unprivileged({"locked/A.ZRV", "B.ZRV", "locked/*.ZRV", "locked/A.ZRV"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, not_found("LOCKED/A.ZRV") + found("B.ZRV") + not_found("LOCKED/*.ZRV") +
                         not_found("LOCKED/A.ZRV"));
    EXPECT_EQ(screen().planes[0][0], 0);
    EXPECT_EQ(screen().planes[0][1], 'b');
}

TEST_F(Driver, ADirectoryMadeUnreadableDuringTheRunFindsNothingFromThen) {
    mkdir(dir.file("pics").c_str(), 0755);
    write_file(dir.file("pics/A.ZRV"), tiny_zrv(0, 0, "aaaa"));
    write_file(dir.file("pics/B.ZRV"), tiny_zrv(1, 0, "bbbb"));
    // The saver that runs after the first file takes the directory's read permission away.
    write_script(dir.file("lock.sh"), "chmod 0311 \"" + dir.file("pics") + "\"\n");
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.file("pics").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
    const ProcessResult r = zrvl_unprivileged({"-E" + dir.file("lock.sh"), "pics/A.ZRV", "pics/B.ZRV"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, found("A.ZRV") + not_found("PICS/B.ZRV"));
}

TEST_F(Driver, HighResolutionMachineIsRefused) {
    write_file(dir.file("A.ZRV"), tiny_zrv(0, 0, "abcd"));
    screen().hires = 1;
    ProcessResult r = zrvl({"-T", "A.ZRV"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, cp932("ハイレゾモードでは動作できません。\n"));
    EXPECT_EQ(r.err, kShowKeysLine);
    EXPECT_EQ(screen().planes[0][0], 0);
    EXPECT_EQ(screen().graphics_on, 0);
}

TEST_F(Driver, AbsolutePathsAreFilesWhileSlashOptionsStayOptions) {
    write_file(dir.file("A.ZRV"), tiny_zrv(0, 0, "abcd"));
    ProcessResult r = zrvl({"/I", dir.file("A.ZRV")});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, found("A.ZRV") + "Type     : zrv\n" + cp932("パレット情報なし\n") + "Size     :   8 *   1\n\n");
    EXPECT_EQ(screen().planes[0][0], 'a');
    // A first component that is no directory keeps the option: /h with a path behind it.
    EXPECT_EQ(zrvl({"/h/" + dir.file("A.ZRV")}).out, usage_text());
}

TEST_F(Driver, OptionsAfterTheFilesActOnEveryFile) {
    write_file(dir.file("A.ZRV"), tiny_zrv(0, 0, "abcd"));
    write_file(dir.file("B.ZRV"), tiny_zrv(1, 0, "efgh"));
    ProcessResult r = zrvl({"A.ZRV", "B.ZRV", "-R"});
    EXPECT_TRUE(file_exists(dir.file("A.RGB")));
    EXPECT_TRUE(file_exists(dir.file("B.RGB")));
}

struct ScriptedKeysCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int exit_code;
    std::string out;
};

std::vector<ScriptedKeysCase> scripted_keys_rows() {
    const std::string broken = cp932("\n中断します。\n");
    return {
        {.name = "a waiting key is dropped", .args = {"A.ZRV", "B.ZRV"}, .input = "x", .exit_code = 0,
         .out = found("A.ZRV") + found("B.ZRV")},
        {.name = "a waiting ctrl c breaks", .args = {"A.ZRV", "B.ZRV"}, .input = "\x03", .exit_code = 1,
         .out = found("A.ZRV") + broken},
        {.name = "K ctrl c at the second wait breaks", .args = {"-K", "A.ZRV", "B.ZRV"}, .input = "x\x03",
         .exit_code = 1, .out = found("A.ZRV") + found("B.ZRV") + broken},
        {.name = "K a key for each wait", .args = {"-K", "A.ZRV", "B.ZRV"}, .input = "xy", .exit_code = 0,
         .out = found("A.ZRV") + found("B.ZRV")},
        // no input: waits go on
        {.name = "K no input", .args = {"-K", "A.ZRV", "B.ZRV"}, .input = "", .exit_code = 0,
         .out = found("A.ZRV") + found("B.ZRV")},
    };
}

using DriverScriptedKeys = DriverRows<ScriptedKeysCase>;

TEST_P(DriverScriptedKeys, DriveTheChecks) {
    const ScriptedKeysCase& c = GetParam();
    write_file(dir.file("A.ZRV"), tiny_zrv(0, 0, "aaaa"));
    write_file(dir.file("B.ZRV"), tiny_zrv(1, 0, "bbbb"));
    ProcessResult r = zrvl(c.args, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, kHideKeysLine + kShowKeysLine);
}

INSTANTIATE_TEST_SUITE_P(Keys, DriverScriptedKeys, testing::ValuesIn(scripted_keys_rows()), RowName());

// A file too large to load (sparse: no disk space) gives the memory message, and the
// driver goes on as after a full load: key check, then the MAG save on the placement the
// failed load left, x0 -14 and y0 0 beside the size of the last picture before it.
TEST_F(Driver, AFailedLoadIsStillFollowedByTheKeyCheckAndTheMagSave) {
    write_file(dir.file("A.ZRV"), tiny_zrv(0, 0, "abcd"));
    write_file(dir.file("BIG.ZRV"), "");
    ASSERT_EQ(truncate(dir.file("BIG.ZRV").c_str(), off_t{3} << 30), 0);
    const std::string saver = dir.file("saver");
    write_script(saver, "printf '%s\\n' \"$@\" >> args.txt\n");
    const std::string no_memory = cp932("メモリ確保に失敗しました。\n") + "\n";

    ProcessResult r = zrvl({"-E" + saver, "BIG.ZRV", "A.ZRV", "BIG.ZRV"}, "xyz");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, found("BIG.ZRV") + no_memory + found("A.ZRV") + found("BIG.ZRV") + no_memory);
    EXPECT_EQ(read_file(dir.file("args.txt")), "-s-112,0,-113,-1\nBIG.MAG\n"
                                               "-s0,0,7,0\nA.MAG\n"
                                               "-s-112,0,-105,0\nBIG.MAG\n");

    r = zrvl({"-K", "BIG.ZRV", "A.ZRV"}, "\x03");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, found("BIG.ZRV") + no_memory + cp932("\n中断します。\n"));
}

TEST_F(Driver, ForeignDeviceFileIsRefusedAndLeftAlone) {
    write_file(dir.file("A.ZRV"), tiny_zrv(0, 0, "abcd"));
    write_file(device_path(), "not a screen");
    for (const auto& args : std::vector<std::vector<std::string>>{{"A.ZRV"}, {"-C"}}) {
        ProcessResult r = zrvl(args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(device_path()), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(read_file(device_path()), "not a screen");
    }
}

}  // namespace
