// The console's writer on the text screen: characters, line ends, tabs, wrapping,
// scrolling, full-width characters and the escape sequences.
#include "render/text_cells.h"
#include "pc98/text_screen.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text screen at power-on and the console's place in a sequence, written to in pieces.
struct Console {
    Console() { text_screen_power_on(t); }
    Console& write(const std::string& bytes) {
        text_screen_write(t, parser, bytes.data(), bytes.size());
        return *this;
    }
    std::string row(int n) const { return text_row_utf8(t, n); }
    TextScreen t;
    ConsoleParser parser{};
};

struct RowsCase {
    const char* name;
    std::vector<std::string> writes;        // code page 932 bytes, written one piece at a time
    std::vector<std::string> rows;          // rows 1.. as UTF-8; the rest must be blank
    int cursor_row, cursor_column;          // 1-based, as the console counts
};

// "あ" and "漢" in code page 932.
const std::string kA = "\x82\xa0", kKan = "\x8a\xbf";

const RowsCase kRowsCases[] = {
    {.name = "newline_is_cr_lf", .writes = {"AB\nC"}, .rows = {"AB", "C"}, .cursor_row = 2, .cursor_column = 2},
    {.name = "tab_to_next_multiple_of_8", .writes = {"a\tb\t\tc"}, .rows = {"a       b               c"},
     .cursor_row = 1, .cursor_column = 26},
    {.name = "carriage_return_and_backspace", .writes = {"abc\rX\b\bY"}, .rows = {"Ybc"}, .cursor_row = 1,
     .cursor_column = 2},
    {.name = "full_line_then_newline_makes_no_blank_row", .writes = {std::string(80, 'x') + "\ny"},
     .rows = {std::string(80, 'x'), "y"}, .cursor_row = 2, .cursor_column = 2},
    {.name = "eighty_first_character_wraps", .writes = {std::string(81, 'x')},
     .rows = {std::string(80, 'x'), "x"}, .cursor_row = 2, .cursor_column = 2},
    {.name = "full_width_characters", .writes = {"a" + kA + kKan + "b"}, .rows = {"aあ漢b"}, .cursor_row = 1,
     .cursor_column = 7},
    {.name = "full_width_at_column_80_moves_down_whole", .writes = {std::string(79, 'x') + kA},
     .rows = {std::string(79, 'x'), "あ"}, .cursor_row = 2, .cursor_column = 3},
    {.name = "full_width_split_between_writes", .writes = {"\x82", "\xa0!"}, .rows = {"あ!"}, .cursor_row = 1,
     .cursor_column = 4},
    {.name = "lead_byte_without_trail_stands_alone", .writes = {"\x82\n"}, .rows = {"\uFFFD"}, .cursor_row = 2,
     .cursor_column = 1},
    {.name = "half_width_over_half_a_full_width_blanks_the_other_half", .writes = {kA + kA + "\rX"},
     .rows = {"X あ"}, .cursor_row = 1, .cursor_column = 2},
    {.name = "other_sequences_are_taken_in", .writes = {"\x1b[2J\x1b[5;5HA\x1b=!!B\x1b)3C\x1b" "7D\x07\x1a"},
     .rows = {"ABCD"}, .cursor_row = 1, .cursor_column = 5},
    {.name = "sequence_split_between_writes", .writes = {"a\x1b", "[", "31", "mb"}, .rows = {"ab"},
     .cursor_row = 1, .cursor_column = 3},
    // A byte that belongs to no sequence ends the one it meets and counts as text.
    {.name = "byte_80h_and_above_ends_a_sequence", .writes = {"A\x1b[16\x83m.ZRV"}, .rows = {"Aノ.ZRV"},
     .cursor_row = 1, .cursor_column = 8},
    {.name = "control_code_ends_a_sequence", .writes = {"a\x1b[31\nb"}, .rows = {"a", "b"}, .cursor_row = 2,
     .cursor_column = 2},
    {.name = "escape_ends_a_sequence_and_begins_one", .writes = {"a\x1b[3\x1b[mb"}, .rows = {"ab"},
     .cursor_row = 1, .cursor_column = 3},
    {.name = "high_byte_ends_a_short_sequence", .writes = {"\x1b=\x82\xa0"}, .rows = {"あ"}, .cursor_row = 1,
     .cursor_column = 3},
};

class TextRows : public testing::TestWithParam<RowsCase> {};

TEST_P(TextRows, ConsoleBytesLandInTheirCells) {
    const RowsCase& c = GetParam();
    Console console;
    for (const std::string& w : c.writes) console.write(w);
    for (int row = 0; row < kTextRows - 1; ++row) {
        const std::string want = row < static_cast<int>(c.rows.size()) ? c.rows[row] : "";
        EXPECT_EQ(console.row(row), want) << "row " << row + 1;
    }
    EXPECT_EQ(console.t.cursor_row + 1, c.cursor_row);
    EXPECT_EQ(console.t.cursor_column + (console.t.column_over ? 2 : 1), c.cursor_column);
}

INSTANTIATE_TEST_SUITE_P(Writes, TextRows, testing::ValuesIn(kRowsCases),
                         RowName());

struct AttributeCase {
    const char* name;
    const char* sequence;  // written before "X"
    uint8_t attribute;
};

const AttributeCase kAttributeCases[] = {
    {"nothing_is_white", "\x1b[m", 0xE1},
    {"zero_is_white", "\x1b[31m\x1b[0m", 0xE1},
    {"ansi_red", "\x1b[31m", TA_RED | TA_SHOWN},
    {"ansi_black", "\x1b[30m", TA_SHOWN},
    {"ansi_cyan", "\x1b[36m", TA_GREEN | TA_BLUE | TA_SHOWN},
    {"ansi_44_is_blue_reversed", "\x1b[44m", TA_BLUE | TA_REVERSE | TA_SHOWN},
    {"machine_17_red", "\x1b[17m", TA_RED | TA_SHOWN},
    {"machine_18_blue", "\x1b[18m", TA_BLUE | TA_SHOWN},
    {"machine_20_green", "\x1b[20m", TA_GREEN | TA_SHOWN},
    {"machine_21_yellow", "\x1b[21m", TA_GREEN | TA_RED | TA_SHOWN},
    {"machine_23_white", "\x1b[23m", 0xE1},
    {"underline", "\x1b[4m", 0xE1 | TA_UNDERLINE},
    {"blink", "\x1b[5m", 0xE1 | TA_BLINK},
    {"reverse", "\x1b[7m", 0xE1 | TA_REVERSE},
    {"secret", "\x1b[8m", 0xE0},
    {"vertical_line", "\x1b[2m", 0xE1 | TA_VERTICAL_LINE},
    {"each_sequence_starts_afresh", "\x1b[5m\x1b[31m", TA_RED | TA_SHOWN},
    {"parameters_of_one_sequence_add_up", "\x1b[5;7;32m", TA_GREEN | TA_BLINK | TA_REVERSE | TA_SHOWN},
    {"unknown_parameter_is_white", "\x1b[31m\x1b[99m", 0xE1},
};

class TextAttributes : public testing::TestWithParam<AttributeCase> {};

TEST_P(TextAttributes, EscMSetsTheAttributeOfWhatFollows) {
    const AttributeCase& c = GetParam();
    Console console;
    console.write(std::string(c.sequence) + "X");
    EXPECT_EQ(console.t.cells[0][0].code, 'X');
    EXPECT_EQ(console.t.cells[0][0].attribute, c.attribute);
    EXPECT_EQ(console.t.cells[0][1].attribute, kTextWhite);  // cells not written stay white
}

INSTANTIATE_TEST_SUITE_P(Sequences, TextAttributes, testing::ValuesIn(kAttributeCases),
                         RowName());

// A file name goes on the screen as characters: its escape and control bytes as '?', so that
// nothing in it changes how the text after it is shown.
TEST(TextNames, ANameIsCharactersAndNeverASequence) {
    Console console;
    const std::string name = "A\x1b[16\x83m\x1b[>5h.ZRV\x07";
    text_screen_write_characters(console.t, console.parser, name.data(), name.size());
    console.write(" X");
    EXPECT_EQ(console.row(0), "A?[16ノ?[>5h.ZRV? X");
    EXPECT_EQ(console.t.attribute, kTextWhite);
    EXPECT_EQ(console.t.cursor_shown, 1);
    for (int column = 0; column < 21; ++column) EXPECT_EQ(console.t.cells[0][column].attribute, kTextWhite) << column;
}

TEST(TextNames, ANamesLastLeadByteStandsAlone) {
    Console console;
    text_screen_write_characters(console.t, console.parser, "\x83", 1);
    console.write("A");  // with the lead byte, "\x83A" would be one full-width character
    EXPECT_EQ(console.row(0), "\uFFFDA");
}

TEST(TextScroll, TwentyFourRowsWithTheFunctionKeyRowTwentyFiveWithout) {
    for (bool function_keys : {true, false}) {
        Console console;
        if (!function_keys) console.write("\x1b[>1h");
        console.write("\x1b[44m");
        for (int line = 1; line <= 40; ++line) console.write("line " + std::to_string(line) + "\n");
        const int rows = function_keys ? 24 : 25;
        // The last rows - 1 lines printed, then the empty row the cursor went on to.
        for (int row = 0; row < rows - 1; ++row)
            EXPECT_EQ(console.row(row), "line " + std::to_string(40 - (rows - 2) + row)) << rows << " rows";
        EXPECT_EQ(console.t.cursor_row, rows - 1);
        // A row that scrolled in is blank in white, whatever the attribute in force.
        EXPECT_EQ(console.t.cells[rows - 1][0].attribute, kTextWhite);
        EXPECT_EQ(console.t.cells[rows - 1][0].code, ' ');
    }
}

TEST(TextSwitches, FunctionKeyRowAndCursorHideAndShow) {
    Console console;
    console.write("\x1b[>1h\x1b[>5h");
    EXPECT_EQ(console.t.function_keys_shown, 0);
    EXPECT_EQ(console.t.cursor_shown, 0);
    EXPECT_EQ(console.row(24), "");
    console.write("\x1b[>1l\x1b[>5l");
    EXPECT_EQ(console.t.function_keys_shown, 1);
    EXPECT_EQ(console.t.cursor_shown, 1);
    EXPECT_EQ(console.row(24), "  DIR    TYPE   COPY   DEL    REN         CD     MD     RD     CLS    EXIT");
}

// Text written on row 25 while the function-key row was hidden moves up when the row comes back.
TEST(TextSwitches, ShowingTheFunctionKeyRowMovesRow25Up) {
    Console console;
    console.write("\x1b[>1h");
    for (int line = 1; line <= 25; ++line) console.write("\nline " + std::to_string(line));
    ASSERT_EQ(console.t.cursor_row, 24);
    console.write("\x1b[>1l!");
    EXPECT_EQ(console.row(23), "line 25!");
    EXPECT_EQ(console.t.cursor_row, 23);
}

TEST(TextScreenPowerOn, BlankInWhiteCursorAndFunctionKeysShown) {
    TextScreen t;
    text_screen_power_on(t);
    for (const auto& row : t.cells)
        for (const TextCell& cell : row) {
            ASSERT_EQ(cell.code, ' ');
            ASSERT_EQ(cell.attribute, kTextWhite);
            ASSERT_EQ(cell.part, CELL_HALF);
        }
    EXPECT_EQ(t.cursor_row, 0);
    EXPECT_EQ(t.cursor_column, 0);
    EXPECT_EQ(t.cursor_shown, 1);
    EXPECT_EQ(t.function_keys_shown, 1);
    EXPECT_EQ(t.attribute, kTextWhite);
}

}  // namespace
