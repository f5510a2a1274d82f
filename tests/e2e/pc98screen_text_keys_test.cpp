// pc98screen's text and key commands on the machine's own terms: `text --clear` blanks the
// text screen as the console's CLS does and leaves the graphics as they were; `key --name`
// puts a key's codes in the buffer as the machine's key table gives them.
#include "pc98/key_codes.h"
#include "support/device_dir.h"
#include "support/row_name.h"
#include "support/screen_dump.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

TEST(Pc98ScreenText, ClearBlanksTheTextScreenAndLeavesThePlanes) {
    DeviceDir dev;
    write_file(dev.dir.file("CARD.ZRV"), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/CARD.ZRV"));
    ASSERT_EQ(dev.run("zrvl", {"-I", "CARD.ZRV"}).exit_code, 0);
    ScreenDevice& s = dev.screen();
    s.text.attribute = 0x41;  // red: the next characters keep it
    const std::string planes = dev.run("pc98screen", {"dump", "-"}).out;
    ASSERT_EQ(planes.size(), kDumpBytes);
    ASSERT_NE(dev.run("pc98screen", {"text"}).out.find("CARD.ZRV"), std::string::npos);

    const ProcessResult cleared = dev.run("pc98screen", {"text", "--clear"});
    EXPECT_EQ(cleared.exit_code, 0) << cleared.err;
    EXPECT_EQ(cleared.out, "");
    EXPECT_EQ(dev.run("pc98screen", {"dump", "-"}).out, planes);
    int written = 0;
    for (const auto& row : s.text.cells)
        for (const TextCell& cell : row) written += cell.code != ' ' || cell.attribute != kTextWhite || cell.part != CELL_HALF;
    EXPECT_EQ(written, 0);
    EXPECT_EQ(s.text.cursor_row, 0);
    EXPECT_EQ(s.text.cursor_column, 0);
    EXPECT_EQ(s.text.attribute, 0x41);
    EXPECT_EQ(s.text.function_keys_shown, 1);
    // Only the function-key row is left to read.
    const std::string text = dev.run("pc98screen", {"text"}).out;
    EXPECT_EQ(text.substr(0, 24), std::string(24, '\n'));
    EXPECT_NE(text.find("DIR"), std::string::npos);
}

// The manual's POWER-ON STATE against a device that a program made: the cell's bytes it
// names are every cell's, and its label columns are where `pc98screen text` prints them.
TEST(Pc98ScreenDeviceManual, GivesThePowerOnCellsAndTheLabelColumnsAsTheyAre) {
    const std::string page = read_file(std::string(ZRVL_SOURCE_DIR) + "/man/pc98screen.5.scd");
    const size_t at = page.find("# POWER-ON STATE");
    ASSERT_NE(at, std::string::npos);
    const std::string state = page.substr(at, page.find("\n# ", at + 1) - at);
    DeviceDir dev;
    ASSERT_EQ(dev.run("pc98screen", {"status"}).exit_code, 0);  // makes the device
    const std::string bytes = dev.bytes();
    const size_t cells = offsetof(ScreenDevice, text);
    char cell_hex[16];
    std::snprintf(cell_hex, sizeof cell_hex, "*%02X %02X %02X %02X*", uint8_t(bytes[cells]), uint8_t(bytes[cells + 1]),
                  uint8_t(bytes[cells + 2]), uint8_t(bytes[cells + 3]));
    EXPECT_NE(state.find(cell_hex), std::string::npos) << "the manual names a blank cell as " << cell_hex;
    EXPECT_EQ(bytes.substr(cells, sizeof(TextScreen::cells)), [&] {
        std::string all;
        for (int n = 0; n < kTextRows * kTextColumns; ++n) all += bytes.substr(cells, 4);
        return all;
    }()) << "every cell is the same blank";
    EXPECT_NE(state.find("columns 2 + 7_k_"), std::string::npos);
    EXPECT_NE(state.find("columns 42 + 7_k_"), std::string::npos);
    std::string last_row = dev.run("pc98screen", {"text"}).out;
    last_row = last_row.substr(0, last_row.size() - 1);
    last_row = last_row.substr(last_row.rfind('\n') + 1);
    for (int k = 0; k < 5; ++k)
        for (const int first : {2 + 7 * k, 42 + 7 * k})  // columns from 1; each label starts with a blank
            EXPECT_EQ(last_row.substr(first - 1, 6).find_first_not_of(' '), 1u) << "a label at column " << first;
}

class Pc98ScreenKeyName : public testing::TestWithParam<MachineKey> {};

TEST_P(Pc98ScreenKeyName, PutsTheKeysCodes) {
    const MachineKey& key = GetParam();
    DeviceDir dev;
    const ProcessResult r = dev.run("pc98screen", {"key", "--name", std::string(key.name)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string codes;
    for (int code; (code = key_queue_take(dev.screen().keys)) >= 0;) codes += static_cast<char>(code);
    EXPECT_EQ(codes, key.codes);
}

INSTANTIATE_TEST_SUITE_P(Table, Pc98ScreenKeyName, testing::ValuesIn(kMachineKeys),
                         [](const testing::TestParamInfo<MachineKey>& row) {
                             return test_name_of(std::string(row.param.name));
                         });

// Every name the usage and the completion offer is a key of the table.
TEST(Pc98ScreenKeyName, TheUsageNamesEveryKey) {
    DeviceDir dev;
    const std::string usage = dev.run("pc98screen", {"--help"}).out;
    for (const MachineKey& key : kMachineKeys) {
        if (key.id >= MK_F1) continue;  // f1..f10
        EXPECT_NE(usage.find(std::string(key.name)), std::string::npos) << key.name;
    }
    EXPECT_NE(usage.find("f1..f10"), std::string::npos);
}

}  // namespace
