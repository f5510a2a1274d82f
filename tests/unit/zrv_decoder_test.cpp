// ZRV column run-length decoder: count forms, every command, the column walk, the end
// tests, copies over an earlier picture and placements off the screen's edges.
#include "support/decode_cases.h"
#include "support/picture_bytes.h"
#include "support/row_name.h"

#include <string>
#include <vector>

namespace {

// Count forms, operands and the commands that write nothing.
std::vector<DecodeCase> count_rows() {
    return {
        {.name = "0x13 takes 3 literals", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = join({{0x13}, literals(3, 1)}), .length = -1, .consumed = 4,
         .writes = column(0, 0, 0, 3, 1, true), .x = 0, .y = 3, .plane = 0},
        {.name = "0x10 0x05 takes 5", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = join({{0x10, 0x05}, literals(5, 1)}), .length = -1, .consumed = 7,
         .writes = column(0, 0, 0, 5, 1, true), .x = 0, .y = 5, .plane = 0},
        {.name = "0x10 0x01 0x05 takes 261", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = join({{0x10, 0x01, 0x05}, literals(261, 1)}), .length = -1, .consumed = 264,
         .writes = column(0, 0, 0, 261, 1, true), .x = 0, .y = 261, .plane = 0},
        {.name = "0x10 0x01 0x00 takes 256", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = join({{0x10, 0x01, 0x00}, literals(256, 1)}), .length = -1, .consumed = 259,
         .writes = column(0, 0, 0, 256, 1, true), .x = 0, .y = 256, .plane = 0},
        {.name = "0x10 0x00 takes none", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = {0x10, 0x00, 0x11, 0x42}, .length = -1, .consumed = 4,
         .writes = column(0, 0, 0, 1, 0x42), .x = 0, .y = 1, .plane = 0},
        {.name = "fill by nibble and by count byte", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = {0x03, 0x66, 0x00, 0x05, 0x77}, .length = -1, .consumed = 5,
         .writes = join({column(0, 0, 0, 3, 0x66), column(0, 0, 3, 5, 0x77)}), .x = 0, .y = 8, .plane = 0},
        {.name = "0x00 0x00 takes its fill byte, writes nothing", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = {0x00, 0x00, 0x77, 0x11, 0x42}, .length = -1, .consumed = 5,
         .writes = column(0, 0, 0, 1, 0x42), .x = 0, .y = 1, .plane = 0},
        {.name = "fill of 256 + 44", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = {0x00, 0x01, 0x2C, 0x5A}, .length = -1, .consumed = 4,
         .writes = column(0, 0, 0, 300, 0x5A), .x = 0, .y = 0, .plane = 1},
        {.name = "0xF0 0x00 fills to the foot", .x0 = 0, .y0 = 0, .width = 1, .height = 4,
         .body = {0xF0, 0x00}, .length = -1, .consumed = 2,
         .writes = column(0, 0, 0, 4, 0xFF), .x = 0, .y = 0, .plane = 1},
        {.name = "0xF0 0x01 b ignores its count", .x0 = 0, .y0 = 0, .width = 1, .height = 4,
         .body = {0xF0, 0x01, 0x33}, .length = -1, .consumed = 3,
         .writes = column(0, 0, 0, 4, 0xFF), .x = 0, .y = 0, .plane = 1},
        {.name = "0xF7 ignores its nibble", .x0 = 0, .y0 = 0, .width = 1, .height = 4,
         .body = {0xF7}, .length = -1, .consumed = 1,
         .writes = column(0, 0, 0, 4, 0xFF), .x = 0, .y = 0, .plane = 1},
        {.name = "2 and E take their bytes only", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = {0x20, 0x07, 0xE0, 0x01, 0x80, 0x2F, 0xE3, 0x20, 0x00, 0x11, 0x42}, .length = -1, .consumed = 11,
         .writes = column(0, 0, 0, 1, 0x42), .x = 0, .y = 1, .plane = 0},
    };
}

using ZrvCounts = DecodeRows;

TEST_P(ZrvCounts, Decodes) { run_case(GetParam(), kImageZrv); }

INSTANTIATE_TEST_SUITE_P(Rows, ZrvCounts, testing::ValuesIn(count_rows()), RowName());

// The pairs of commands 3..7: first byte on the current line, second on the next.
std::vector<DecodeCase> pair_rows() {
    std::vector<DecodeCase> rows;
    for (int command = 3; command <= 7; ++command) {
        const uint8_t* pair = kPairBytes[command - 3];
        rows.push_back({.name = "command " + std::to_string(command), .x0 = 4, .y0 = 2, .width = 1, .height = 4,
                        .body = {static_cast<uint8_t>(command << 4 | 2)}, .length = -1, .consumed = 1,
                        .writes = join({column(0, 4, 2, 1, pair[0]), column(0, 4, 3, 1, pair[1]),
                                        column(0, 4, 4, 1, pair[0]), column(0, 4, 5, 1, pair[1])}),
                        .x = 4, .y = 2, .plane = 1});
    }
    return rows;
}

using ZrvPairs = DecodeRows;

TEST_P(ZrvPairs, Decodes) { run_case(GetParam(), kImageZrv); }

INSTANTIATE_TEST_SUITE_P(Rows, ZrvPairs, testing::ValuesIn(pair_rows()), RowName());

// The column walk: the worked example, runs that carry on into the next plane and column,
// the end test between commands, height 0 or less, cut-short data.
std::vector<DecodeCase> column_walk_rows() {
    return {
        {.name = "worked example 32 F1 A2", .x0 = 10, .y0 = 0, .width = 1, .height = 2,
         .body = {0x32, 0xF1, 0xA2}, .length = -1, .consumed = 3,
         .writes = {{0, 10, 0x55}, {0, 90, 0x00}, {1, 10, 0x55}, {1, 90, 0x00}, {2, 10, 0xFF}, {2, 90, 0xFF},
                    {3, 10, 0xFF}, {3, 90, 0xFF}},
         .x = 11, .y = 0, .plane = 0},
        {.name = "F from line 120 of plane 2", .x0 = 3, .y0 = 100, .width = 1, .height = 50,
         .body = {0x00, 0x64, 0x11, 0x00, 0x14, 0x22, 0xF1}, .length = -1, .consumed = 7,
         .writes = join({column(0, 3, 100, 50, 0x11), column(1, 3, 100, 50, 0x11), column(2, 3, 100, 20, 0x22),
                         column(2, 3, 120, 30, 0xFF)}),
         .x = 3, .y = 100, .plane = 3},
        {.name = "run of 300 with 100 positions left", .x0 = 0, .y0 = 0, .width = 1, .height = 100,
         .body = {0x00, 0x01, 0x2C, 0x11, 0x00, 0x01, 0x2C, 0x22}, .length = -1, .consumed = 8,
         .writes = join({column(0, 0, 0, 100, 0x11), column(1, 0, 0, 100, 0x11), column(2, 0, 0, 100, 0x11),
                         column(3, 0, 0, 100, 0x22), column(0, 1, 0, 100, 0x22), column(1, 1, 0, 100, 0x22)}),
         .x = 1, .y = 0, .plane = 2},
        {.name = "pair across a column end", .x0 = 0, .y0 = 0, .width = 1, .height = 3,
         .body = {0x02, 0x11, 0x31}, .length = -1, .consumed = 3,
         .writes = join({column(0, 0, 0, 2, 0x11), column(0, 0, 2, 1, 0x55), column(1, 0, 0, 1, 0x00)}),
         .x = 0, .y = 1, .plane = 1},
        {.name = "ends at the right edge, rest unread", .x0 = 0, .y0 = 0, .width = 1, .height = 1,
         .body = {0x14, 1, 2, 3, 4, 0x11, 0x99}, .length = -1, .consumed = 5,
         .writes = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}}, .x = 1, .y = 0, .plane = 0},
        {.name = "run past the right edge", .x0 = 0, .y0 = 0, .width = 1, .height = 1,
         .body = join({{0x16}, literals(6, 1)}), .length = -1, .consumed = 7,
         .writes = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {0, 1, 5}, {1, 1, 6}}, .x = 1, .y = 0, .plane = 2},
        {.name = "two columns, rest unread", .x0 = 20, .y0 = 7, .width = 2, .height = 1,
         .body = {0x08, 0x3C, 0x35}, .length = -1, .consumed = 2,
         .writes = join({column(0, 20, 7, 1, 0x3C), column(1, 20, 7, 1, 0x3C), column(2, 20, 7, 1, 0x3C),
                         column(3, 20, 7, 1, 0x3C), column(0, 21, 7, 1, 0x3C), column(1, 21, 7, 1, 0x3C),
                         column(2, 21, 7, 1, 0x3C), column(3, 21, 7, 1, 0x3C)}),
         .x = 22, .y = 7, .plane = 0},
        {.name = "height 0: every put moves to the next plane", .x0 = 3, .y0 = 10, .width = 2, .height = 0,
         .body = join({{0x13, 1, 2, 3, 0xF1, 0x15}, literals(5, 4)}), .length = -1, .consumed = 11,
         .writes = {{0, 803, 1}, {1, 803, 2}, {2, 803, 3}, {3, 803, 4}, {0, 804, 5}, {1, 804, 6}, {2, 804, 7},
                    {3, 804, 8}},
         .x = 5, .y = 10, .plane = 0},
        {.name = "negative height acts as height 0", .x0 = 3, .y0 = 10, .width = 2, .height = -5,
         .body = join({{0x13, 1, 2, 3, 0xF1, 0x15}, literals(5, 4)}), .length = -1, .consumed = 11,
         .writes = {{0, 803, 1}, {1, 803, 2}, {2, 803, 3}, {3, 803, 4}, {0, 804, 5}, {1, 804, 6}, {2, 804, 7},
                    {3, 804, 8}},
         .x = 5, .y = 10, .plane = 0},
        {.name = "width 0", .x0 = 5, .y0 = 5, .width = 0, .height = 10,
         .body = {0x13, 1, 2, 3}, .length = -1, .consumed = 0,
         .writes = {}, .x = 5, .y = 5, .plane = 0},
        {.name = "negative width", .x0 = 5, .y0 = 5, .width = -3, .height = 10,
         .body = {0x13, 1, 2, 3}, .length = -1, .consumed = 0,
         .writes = {}, .x = 5, .y = 5, .plane = 0},
        {.name = "bytes_left 0", .x0 = 5, .y0 = 5, .width = 1, .height = 10,
         .body = {0x13, 1, 2, 3}, .length = 0, .consumed = 0,
         .writes = {}, .x = 5, .y = 5, .plane = 0},
        {.name = "cut at a command boundary", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = {0x12, 9, 9, 0x13, 1, 2, 3}, .length = 3, .consumed = 3,
         .writes = column(0, 0, 0, 2, 9), .x = 0, .y = 2, .plane = 0},
        {.name = "cut inside literals: zeros stand in", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = {0x14, 9, 9}, .length = -1, .consumed = 5,
         .writes = join({column(0, 0, 0, 2, 9), column(0, 0, 2, 2, 0)}), .x = 0, .y = 4, .plane = 0},
        {.name = "cut before the fill byte", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = {0x05}, .length = -1, .consumed = 2,
         .writes = column(0, 0, 0, 5, 0), .x = 0, .y = 5, .plane = 0},
        {.name = "cut before the count byte: count 0", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = {0x10}, .length = -1, .consumed = 2,
         .writes = {}, .x = 0, .y = 0, .plane = 0},
        {.name = "cut before the second count byte: 256 zeros", .x0 = 0, .y0 = 0, .width = 1, .height = 300,
         .body = {0x10, 0x01}, .length = -1, .consumed = 259,
         .writes = column(0, 0, 0, 256, 0), .x = 0, .y = 256, .plane = 0},
        {.name = "longest command past the end: 511 zeros", .x0 = 0, .y0 = 0, .width = 1, .height = 600,
         .body = {0x10, 0x01, 0xFF}, .length = -1, .consumed = 514,
         .writes = column(0, 0, 0, 511, 0), .x = 0, .y = 511, .plane = 0},
    };
}

using ZrvColumnWalk = DecodeRows;

TEST_P(ZrvColumnWalk, Decodes) { run_case(GetParam(), kImageZrv); }

INSTANTIATE_TEST_SUITE_P(Rows, ZrvColumnWalk, testing::ValuesIn(column_walk_rows()), RowName());

// Copy commands read plane memory as it is at that moment: this picture's planes already
// written in the column, the earlier picture in those not yet written.
std::vector<DecodeCase> copy_rows() {
    constexpr int o0 = 5 * 80 + 2, o1 = 6 * 80 + 2;  // the column at x 2, lines 5 and 6
    auto old = [](int plane, int offset) { return background(plane, offset); };
    auto inv = [](int plane, int offset) { return static_cast<uint8_t>(~background(plane, offset)); };
    return {
        {.name = "8 in plane 0 keeps the bytes", .x0 = 2, .y0 = 5, .width = 1, .height = 2,
         .body = {0x82, 0x11, 0x42}, .length = -1, .consumed = 3,
         .writes = {{1, o0, 0x42}}, .x = 2, .y = 6, .plane = 1},
        {.name = "B in plane 0 inverts in place", .x0 = 2, .y0 = 5, .width = 1, .height = 2,
         .body = {0xB2, 0x11, 0x42}, .length = -1, .consumed = 3,
         .writes = {{0, o0, inv(0, o0)}, {0, o1, inv(0, o1)}, {1, o0, 0x42}}, .x = 2, .y = 6, .plane = 1},
        {.name = "A in plane 0 keeps the bytes", .x0 = 2, .y0 = 5, .width = 1, .height = 2,
         .body = {0xA2, 0x11, 0x42}, .length = -1, .consumed = 3,
         .writes = {{1, o0, 0x42}}, .x = 2, .y = 6, .plane = 1},
        {.name = "D in plane 0 inverts in place", .x0 = 2, .y0 = 5, .width = 1, .height = 2,
         .body = {0xD2, 0x11, 0x42}, .length = -1, .consumed = 3,
         .writes = {{0, o0, inv(0, o0)}, {0, o1, inv(0, o1)}, {1, o0, 0x42}}, .x = 2, .y = 6, .plane = 1},
        {.name = "9 in planes 0 and 1 reads the earlier plane 1", .x0 = 2, .y0 = 5, .width = 1, .height = 2,
         .body = {0x92, 0x92, 0xC2, 0x82}, .length = -1, .consumed = 4,
         .writes = {{0, o0, old(1, o0)}, {0, o1, old(1, o1)}, {2, o0, inv(1, o0)}, {2, o1, inv(1, o1)},
                    {3, o0, old(1, o0)}, {3, o1, old(1, o1)}},
         .x = 3, .y = 5, .plane = 0},
        {.name = "C in plane 0 reads the earlier plane 1", .x0 = 2, .y0 = 5, .width = 1, .height = 2,
         .body = {0xC2}, .length = -1, .consumed = 1,
         .writes = {{0, o0, inv(1, o0)}, {0, o1, inv(1, o1)}}, .x = 2, .y = 5, .plane = 1},
        {.name = "C in plane 1 inverts the earlier plane 1", .x0 = 2, .y0 = 5, .width = 1, .height = 2,
         .body = {0x12, 0x01, 0x02, 0xC2}, .length = -1, .consumed = 4,
         .writes = {{0, o0, 0x01}, {0, o1, 0x02}, {1, o0, inv(1, o0)}, {1, o1, inv(1, o1)}},
         .x = 2, .y = 5, .plane = 2},
        {.name = "A across planes reads each plane just written", .x0 = 2, .y0 = 5, .width = 1, .height = 2,
         .body = {0x12, 0x31, 0x32, 0xA4}, .length = -1, .consumed = 4,
         .writes = {{0, o0, 0x31}, {0, o1, 0x32}, {1, o0, 0x31}, {1, o1, 0x32}, {2, o0, 0x31}, {2, o1, 0x32}},
         .x = 2, .y = 5, .plane = 3},
        {.name = "D across planes inverts twice", .x0 = 2, .y0 = 5, .width = 1, .height = 2,
         .body = {0x12, 0x31, 0x32, 0xD4}, .length = -1, .consumed = 4,
         .writes = {{0, o0, 0x31}, {0, o1, 0x32}, {1, o0, 0xCE}, {1, o1, 0xCD}, {2, o0, 0x31}, {2, o1, 0x32}},
         .x = 2, .y = 5, .plane = 3},
        {.name = "A from plane 3 on into plane 0 of the next column", .x0 = 2, .y0 = 5, .width = 2, .height = 1,
         .body = {0x14, 1, 2, 3, 4, 0xA2}, .length = -1, .consumed = 6,
         .writes = {{0, o0, 1}, {1, o0, 2}, {2, o0, 3}, {3, o0, 4}, {1, o0 + 1, old(0, o0 + 1)}},
         .x = 3, .y = 5, .plane = 2},
        {.name = "8 in plane 3 copies this picture's plane 0", .x0 = 2, .y0 = 5, .width = 1, .height = 1,
         .body = {0x11, 0x77, 0x02, 0x66, 0x81}, .length = -1, .consumed = 5,
         .writes = {{0, o0, 0x77}, {1, o0, 0x66}, {2, o0, 0x66}, {3, o0, 0x77}}, .x = 3, .y = 5, .plane = 0},
    };
}

using ZrvCopies = DecodeRows;

TEST_P(ZrvCopies, Decodes) { run_case(GetParam(), kImageZrv); }

INSTANTIATE_TEST_SUITE_P(Rows, ZrvCopies, testing::ValuesIn(copy_rows()), RowName());

// Placements past the screen's edges reach only plane memory: off-screen bytes are kept
// and read back, past column 79 lands on the next line, offsets wrap at 16 bits.
std::vector<DecodeCase> off_screen_rows() {
    return {
        {.name = "past column 79 lands on the next line", .x0 = 79, .y0 = 0, .width = 2, .height = 1,
         .body = join({{0x18}, literals(8, 1)}), .length = -1, .consumed = 9,
         .writes = {{0, 79, 1}, {1, 79, 2}, {2, 79, 3}, {3, 79, 4}, {0, 80, 5}, {1, 80, 6}, {2, 80, 7}, {3, 80, 8}},
         .x = 81, .y = 0, .plane = 0},
        {.name = "below line 399 is kept and read back", .x0 = 0, .y0 = 399, .width = 1, .height = 2,
         .body = {0x12, 0xA1, 0xA2, 0x82}, .length = -1, .consumed = 4,
         .writes = {{0, 31920, 0xA1}, {0, 32000, 0xA2}, {1, 31920, 0xA1}, {1, 32000, 0xA2}},
         .x = 0, .y = 399, .plane = 2},
        {.name = "x0 -1 wraps to offset 65535", .x0 = -1, .y0 = 0, .width = 1, .height = 2,
         .body = {0x12, 0xA1, 0xA2}, .length = -1, .consumed = 3,
         .writes = {{0, 65535, 0xA1}, {0, 79, 0xA2}}, .x = -1, .y = 0, .plane = 1},
        {.name = "y0 -1 wraps to offset 65456", .x0 = 0, .y0 = -1, .width = 1, .height = 2,
         .body = {0x12, 0xA1, 0xA2}, .length = -1, .consumed = 3,
         .writes = {{0, 65456, 0xA1}, {0, 0, 0xA2}}, .x = 0, .y = -1, .plane = 1},
        {.name = "line 819 wraps past 65535", .x0 = 0, .y0 = 819, .width = 1, .height = 2,
         .body = {0x12, 0xA1, 0xA2}, .length = -1, .consumed = 3,
         .writes = {{0, 65520, 0xA1}, {0, 64, 0xA2}}, .x = 0, .y = 819, .plane = 1},
        {.name = "run past the right edge at x0 32000", .x0 = 32000, .y0 = 0, .width = 1, .height = 1,
         .body = {0x06, 0x5E}, .length = -1, .consumed = 2,
         .writes = {{0, 32000, 0x5E}, {1, 32000, 0x5E}, {2, 32000, 0x5E}, {3, 32000, 0x5E}, {0, 32001, 0x5E},
                    {1, 32001, 0x5E}},
         .x = 32001, .y = 0, .plane = 2},
        {.name = "F over a huge column through every offset", .x0 = 0, .y0 = -400, .width = 1, .height = 1220,
         .body = {0xF1}, .length = -1, .consumed = 1,
         .writes = column(0, 0, -400, 1220, 0xFF), .x = 0, .y = -400, .plane = 1},
    };
}

using ZrvOffScreen = DecodeRows;

TEST_P(ZrvOffScreen, Decodes) { run_case(GetParam(), kImageZrv); }

INSTANTIATE_TEST_SUITE_P(Rows, ZrvOffScreen, testing::ValuesIn(off_screen_rows()), RowName());

}  // namespace
