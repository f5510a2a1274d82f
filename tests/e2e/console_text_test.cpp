// What the loader writes to its console reaches the device's text screen, end to end:
// `zrvl` runs, `pc98screen text` reads the screen back.
#include "base/texts.h"
#include "base/version.h"
#include "host/device_file.h"
#include "support/cp932.h"
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TextRun {
    ProcessOptions options() const {
        ProcessOptions o;
        o.cwd = dir.path;
        o.env["PC98_SCREEN"] = device;
        o.close_stdin = true;
        return o;
    }
    ProcessResult zrvl(const std::vector<std::string>& args) const { return run_process("zrvl", args, options()); }
    // The text screen's 25 rows.
    std::vector<std::string> rows() const {
        const ProcessResult r = run_process("pc98screen", {"text"}, options());
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return lines(r.out);
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    TempDir dir;
    std::string device = dir.file("screen");
};

const std::string kFunctionKeyRow = "  DIR    TYPE   COPY   DEL    REN         CD     MD     RD     CLS    EXIT";

TEST(ConsoleText, FoundNameAndInfoLinesOnConsecutiveRowsInOrder) {
    TextRun run;
    const ProcessResult r = run.zrvl({"-I", std::string(ZRVL_SOURCE_DIR) + "/samples/CARD.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> rows = run.rows();
    ASSERT_EQ(rows.size(), 25u);
    const std::vector<std::string> printed = TextRun::lines(r.out);
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_EQ(printed[0], "\"CARD.ZRV\"");
    for (size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(cp932(rows[i]), printed[i]) << "row " << i + 1;
    for (size_t i = printed.size(); i < 24; ++i) EXPECT_EQ(rows[i], "") << "row " << i + 1;
    EXPECT_EQ(rows[24], kFunctionKeyRow);  // shown again at the end of the run
}

// Forty files of five lines each: the screen keeps the last lines printed, 25 rows while
// the run hides the function-key row, 24 once it is back.
TEST(ConsoleText, ARunOfFortyFilesScrollsToItsLastLines) {
    TextRun run;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.ZRV", i);
        write_file(run.dir.file(name), tiny_zrv(0, 0, std::string("\x01\0\0\0", 4)));
    }
    const ProcessResult r = run.zrvl({"-I", "F*.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> printed = TextRun::lines(r.out);
    ASSERT_EQ(printed.size(), 200u);
    const std::vector<std::string> rows = run.rows();
    ASSERT_EQ(rows.size(), 25u);
    // The last 23 lines above the cursor's empty row, then the function-key row.
    for (int i = 0; i < 23; ++i) EXPECT_EQ(cp932(rows[i]), printed[200 - 23 + i]) << "row " << i + 1;
    EXPECT_EQ(rows[23], "");
    EXPECT_EQ(rows[24], kFunctionKeyRow);
    EXPECT_NE(run_process("pc98screen", {"status"}, run.options()).out.find("cursor_position: 24,1\n"),
              std::string::npos);
}

TEST(ConsoleText, UsageRunShowsTheBannerTitleInItsColourOnAnExistingDevice) {
    TextRun run;
    std::string error;
    ScreenDevice* s = map_device_file(run.device, error);
    ASSERT_NE(s, nullptr) << error;
    const ProcessResult r = run.zrvl({});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, std::string(text_banner_title) + "Graphics Loader Version " ZRVL_VERSION "  Linux host edition\n" + text_usage);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> rows = run.rows();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "PC-9801“青嵐Ⅱ～Kestrelmoor～”");
    EXPECT_EQ(rows[1], "Graphics Loader Version 1.01  Linux host edition");
    // "PC-9801“" in white, the title in the colour of ESC[20m (green), "”" white again.
    const uint8_t green = TA_GREEN | TA_SHOWN;
    for (int column = 0; column < 9; ++column) EXPECT_EQ(s->text.cells[0][column].attribute, kTextWhite) << column;
    for (int column = 9; column < 30; ++column) EXPECT_EQ(s->text.cells[0][column].attribute, green) << column;
    EXPECT_EQ(s->text.cells[0][30].attribute, kTextWhite);
    EXPECT_EQ(s->text.attribute, kTextWhite);
    munmap(s, sizeof(ScreenDevice));
}

TEST(ConsoleText, UsageRunNeverCreatesOrTakesOverADevice) {
    TextRun run;
    ProcessResult r = run.zrvl({"-?"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(file_exists(run.device));
    // A version-1 device: the bytes before the key buffer, under a version-1 header.
    auto old = std::make_unique<ScreenDevice>();
    screen_power_on(*old);
    old->version = 1;
    old->size = kScreenVersion1Bytes;
    const std::string version1(reinterpret_cast<const char*>(old.get()), kScreenVersion1Bytes);
    for (const std::string& foreign : {std::string("not a screen device"), std::string(262240, '\0'), version1}) {
        write_file(run.device, foreign);
        r = run.zrvl({});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(run.device), foreign);
    }
}

// A found name holding an escape sequence, with a code page 932 lead byte that upper case
// keeps before its final "m": on the text screen it is characters, and what follows it, in
// this run and the next, stays shown.
TEST(ConsoleText, ANameIsCharactersOnTheScreenAndNeverASequence) {
    TextRun run;
    write_file(run.dir.file("A\x1b[16\x83m.ZRV"), tiny_zrv(0, 0, std::string("\x01\0\0\0", 4)));
    ASSERT_EQ(run.zrvl({"-I", "*.ZRV"}).exit_code, 0);
    ASSERT_EQ(run.zrvl({"*.ZRV"}).exit_code, 0);
    const std::vector<std::string> rows = run.rows();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "\"A?[16ノ.ZRV\"");
    EXPECT_EQ(rows[1], "Type     : zrv");
    EXPECT_EQ(rows[5], "\"A?[16ノ.ZRV\"");  // the next run's line, shown as well
    std::string error;
    ScreenDevice* s = map_device_file(run.device, error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->text.attribute, kTextWhite);
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < kTextColumns; ++column)
            EXPECT_TRUE(s->text.cells[row][column].attribute & TA_SHOWN) << row << "," << column;
    munmap(s, sizeof(ScreenDevice));
}

// A UTF-8 name is written onto the text screen in code page 932, as the machine's console
// shows a name, found or not; on the terminal's side it stays as it came.
TEST(ConsoleText, AUtf8NameIsOnTheScreenInCodePage932) {
    TextRun run;
    write_file(run.dir.file("\xe7\xb5\xb5.ZRV"), tiny_zrv(0, 0, std::string("\x01\0\0\0", 4)));
    const ProcessResult r = run.zrvl({"\xe7\xb5\xb5.ZRV", "\xe3\x82\xa2"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> printed = TextRun::lines(r.out);
    ASSERT_GE(printed.size(), 2u);
    EXPECT_EQ(printed[0], "\"\xe7\xb5\xb5.ZRV\"");
    const std::vector<std::string> rows = run.rows();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "\"\xe7\xb5\xb5.ZRV\"");
    EXPECT_NE(rows[1].find("\"\xe3\x82\xa2.*\""), std::string::npos) << rows[1];
}

TEST(ConsoleText, HighResolutionRefusalIsOnTheTextScreen) {
    TextRun run;
    ASSERT_EQ(run_process("pc98screen", {"machine", "hires"}, run.options()).exit_code, 0);
    const ProcessResult r = run.zrvl({"A.ZRV"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(run.rows()[0], "ハイレゾモードでは動作できません。");
}

}  // namespace
