// ZRV column run-length decoder: count forms, every command, the column walk, the end
// tests, copies over an earlier picture and placements off the screen's edges.
#include "support/decode_cases.h"

namespace {

using ZrvDecoderTest = DecodeTest;

// Count forms, operands and the commands that write nothing.
TEST_F(ZrvDecoderTest, CountsAndOperands) {
    const DecodeCase cases[] = {
        {"0x13 takes 3 literals", 0, 0, 1, 300, join({{0x13}, literals(3, 1)}), -1, 4,
         column(0, 0, 0, 3, 1, true), 0, 3, 0},
        {"0x10 0x05 takes 5", 0, 0, 1, 300, join({{0x10, 0x05}, literals(5, 1)}), -1, 7,
         column(0, 0, 0, 5, 1, true), 0, 5, 0},
        {"0x10 0x01 0x05 takes 261", 0, 0, 1, 300, join({{0x10, 0x01, 0x05}, literals(261, 1)}), -1,
         264, column(0, 0, 0, 261, 1, true), 0, 261, 0},
        {"0x10 0x01 0x00 takes 256", 0, 0, 1, 300, join({{0x10, 0x01, 0x00}, literals(256, 1)}), -1,
         259, column(0, 0, 0, 256, 1, true), 0, 256, 0},
        {"0x10 0x00 takes none", 0, 0, 1, 300, {0x10, 0x00, 0x11, 0x42}, -1, 4,
         column(0, 0, 0, 1, 0x42), 0, 1, 0},
        {"fill by nibble and by count byte", 0, 0, 1, 300, {0x03, 0x66, 0x00, 0x05, 0x77}, -1, 5,
         join({column(0, 0, 0, 3, 0x66), column(0, 0, 3, 5, 0x77)}), 0, 8, 0},
        {"0x00 0x00 takes its fill byte, writes nothing", 0, 0, 1, 300, {0x00, 0x00, 0x77, 0x11, 0x42},
         -1, 5, column(0, 0, 0, 1, 0x42), 0, 1, 0},
        {"fill of 256 + 44", 0, 0, 1, 300, {0x00, 0x01, 0x2C, 0x5A}, -1, 4,
         column(0, 0, 0, 300, 0x5A), 0, 0, 1},
        {"0xF0 0x00 fills to the foot", 0, 0, 1, 4, {0xF0, 0x00}, -1, 2, column(0, 0, 0, 4, 0xFF), 0,
         0, 1},
        {"0xF0 0x01 b ignores its count", 0, 0, 1, 4, {0xF0, 0x01, 0x33}, -1, 3,
         column(0, 0, 0, 4, 0xFF), 0, 0, 1},
        {"0xF7 ignores its nibble", 0, 0, 1, 4, {0xF7}, -1, 1, column(0, 0, 0, 4, 0xFF), 0, 0, 1},
        {"2 and E take their bytes only", 0, 0, 1, 300,
         {0x20, 0x07, 0xE0, 0x01, 0x80, 0x2F, 0xE3, 0x20, 0x00, 0x11, 0x42}, -1, 11,
         column(0, 0, 0, 1, 0x42), 0, 1, 0},
    };
    for (const DecodeCase& c : cases) run_case(c, zrv_decode_body);
}

// The pairs of commands 3..7: first byte on the current line, second on the next.
TEST_F(ZrvDecoderTest, PairCommands) {
    const uint8_t pairs[5][2] = {{0x55, 0x00}, {0xAA, 0x00}, {0x55, 0xFF}, {0xAA, 0xFF}, {0xAA, 0x55}};
    for (int command = 3; command <= 7; ++command) {
        const uint8_t* pair = pairs[command - 3];
        const DecodeCase c{"command " + std::to_string(command), 4, 2, 1, 4,
                           {static_cast<uint8_t>(command << 4 | 2)}, -1, 1,
                           join({column(0, 4, 2, 1, pair[0]), column(0, 4, 3, 1, pair[1]),
                                 column(0, 4, 4, 1, pair[0]), column(0, 4, 5, 1, pair[1])}),
                           4, 2, 1};
        run_case(c, zrv_decode_body);
    }
}

// The column walk: the worked example, runs that carry on into the next plane and column,
// the end test between commands, height 0 or less, cut-short data.
TEST_F(ZrvDecoderTest, ColumnWalk) {
    const DecodeCase cases[] = {
        {"worked example 32 F1 A2", 10, 0, 1, 2, {0x32, 0xF1, 0xA2}, -1, 3,
         {{0, 10, 0x55}, {0, 90, 0x00}, {1, 10, 0x55}, {1, 90, 0x00},
          {2, 10, 0xFF}, {2, 90, 0xFF}, {3, 10, 0xFF}, {3, 90, 0xFF}},
         11, 0, 0},
        {"F from line 120 of plane 2", 3, 100, 1, 50, {0x00, 0x64, 0x11, 0x00, 0x14, 0x22, 0xF1}, -1, 7,
         join({column(0, 3, 100, 50, 0x11), column(1, 3, 100, 50, 0x11), column(2, 3, 100, 20, 0x22),
               column(2, 3, 120, 30, 0xFF)}),
         3, 100, 3},
        {"run of 300 with 100 positions left", 0, 0, 1, 100, {0x00, 0x01, 0x2C, 0x11, 0x00, 0x01, 0x2C, 0x22},
         -1, 8,
         join({column(0, 0, 0, 100, 0x11), column(1, 0, 0, 100, 0x11), column(2, 0, 0, 100, 0x11),
               column(3, 0, 0, 100, 0x22), column(0, 1, 0, 100, 0x22), column(1, 1, 0, 100, 0x22)}),
         1, 0, 2},
        {"pair across a column end", 0, 0, 1, 3, {0x02, 0x11, 0x31}, -1, 3,
         join({column(0, 0, 0, 2, 0x11), column(0, 0, 2, 1, 0x55), column(1, 0, 0, 1, 0x00)}), 0, 1, 1},
        {"ends at the right edge, rest unread", 0, 0, 1, 1, {0x14, 1, 2, 3, 4, 0x11, 0x99}, -1, 5,
         {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}}, 1, 0, 0},
        {"run past the right edge", 0, 0, 1, 1, join({{0x16}, literals(6, 1)}), -1, 7,
         {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {0, 1, 5}, {1, 1, 6}}, 1, 0, 2},
        {"two columns, rest unread", 20, 7, 2, 1, {0x08, 0x3C, 0x35}, -1, 2,
         join({column(0, 20, 7, 1, 0x3C), column(1, 20, 7, 1, 0x3C), column(2, 20, 7, 1, 0x3C),
               column(3, 20, 7, 1, 0x3C), column(0, 21, 7, 1, 0x3C), column(1, 21, 7, 1, 0x3C),
               column(2, 21, 7, 1, 0x3C), column(3, 21, 7, 1, 0x3C)}),
         22, 7, 0},
        {"height 0: every put moves to the next plane", 3, 10, 2, 0,
         join({{0x13, 1, 2, 3, 0xF1, 0x15}, literals(5, 4)}), -1, 11,
         {{0, 803, 1}, {1, 803, 2}, {2, 803, 3}, {3, 803, 4}, {0, 804, 5}, {1, 804, 6}, {2, 804, 7},
          {3, 804, 8}},
         5, 10, 0},
        {"negative height acts as height 0", 3, 10, 2, -5,
         join({{0x13, 1, 2, 3, 0xF1, 0x15}, literals(5, 4)}), -1, 11,
         {{0, 803, 1}, {1, 803, 2}, {2, 803, 3}, {3, 803, 4}, {0, 804, 5}, {1, 804, 6}, {2, 804, 7},
          {3, 804, 8}},
         5, 10, 0},
        {"width 0", 5, 5, 0, 10, {0x13, 1, 2, 3}, -1, 0, {}, 5, 5, 0},
        {"negative width", 5, 5, -3, 10, {0x13, 1, 2, 3}, -1, 0, {}, 5, 5, 0},
        {"bytes_left 0", 5, 5, 1, 10, {0x13, 1, 2, 3}, 0, 0, {}, 5, 5, 0},
        {"cut at a command boundary", 0, 0, 1, 300, {0x12, 9, 9, 0x13, 1, 2, 3}, 3, 3,
         column(0, 0, 0, 2, 9), 0, 2, 0},
        {"cut inside literals: zeros stand in", 0, 0, 1, 300, {0x14, 9, 9}, -1, 5,
         join({column(0, 0, 0, 2, 9), column(0, 0, 2, 2, 0)}), 0, 4, 0},
        {"cut before the fill byte", 0, 0, 1, 300, {0x05}, -1, 2, column(0, 0, 0, 5, 0), 0, 5, 0},
        {"cut before the count byte: count 0", 0, 0, 1, 300, {0x10}, -1, 2, {}, 0, 0, 0},
        {"cut before the second count byte: 256 zeros", 0, 0, 1, 300, {0x10, 0x01}, -1, 259,
         column(0, 0, 0, 256, 0), 0, 256, 0},
        {"longest command past the end: 511 zeros", 0, 0, 1, 600, {0x10, 0x01, 0xFF}, -1, 514,
         column(0, 0, 0, 511, 0), 0, 511, 0},
    };
    for (const DecodeCase& c : cases) run_case(c, zrv_decode_body);
}

// Copy commands read plane memory as it is at that moment: this picture's planes already
// written in the column, the earlier picture in those not yet written.
TEST_F(ZrvDecoderTest, CopiesOverAnEarlierPicture) {
    constexpr int o0 = 5 * 80 + 2, o1 = 6 * 80 + 2;  // the column at x 2, lines 5 and 6
    auto old = [](int plane, int offset) { return background(plane, offset); };
    auto inv = [](int plane, int offset) { return static_cast<uint8_t>(~background(plane, offset)); };
    const DecodeCase cases[] = {
        {"8 in plane 0 keeps the bytes", 2, 5, 1, 2, {0x82, 0x11, 0x42}, -1, 3, {{1, o0, 0x42}}, 2, 6, 1},
        {"B in plane 0 inverts in place", 2, 5, 1, 2, {0xB2, 0x11, 0x42}, -1, 3,
         {{0, o0, inv(0, o0)}, {0, o1, inv(0, o1)}, {1, o0, 0x42}}, 2, 6, 1},
        {"A in plane 0 keeps the bytes", 2, 5, 1, 2, {0xA2, 0x11, 0x42}, -1, 3, {{1, o0, 0x42}}, 2, 6, 1},
        {"D in plane 0 inverts in place", 2, 5, 1, 2, {0xD2, 0x11, 0x42}, -1, 3,
         {{0, o0, inv(0, o0)}, {0, o1, inv(0, o1)}, {1, o0, 0x42}}, 2, 6, 1},
        {"9 in planes 0 and 1 reads the earlier plane 1", 2, 5, 1, 2, {0x92, 0x92, 0xC2, 0x82}, -1, 4,
         {{0, o0, old(1, o0)}, {0, o1, old(1, o1)}, {2, o0, inv(1, o0)}, {2, o1, inv(1, o1)},
          {3, o0, old(1, o0)}, {3, o1, old(1, o1)}},
         3, 5, 0},
        {"C in plane 0 reads the earlier plane 1", 2, 5, 1, 2, {0xC2}, -1, 1,
         {{0, o0, inv(1, o0)}, {0, o1, inv(1, o1)}}, 2, 5, 1},
        {"C in plane 1 inverts the earlier plane 1", 2, 5, 1, 2, {0x12, 0x01, 0x02, 0xC2}, -1, 4,
         {{0, o0, 0x01}, {0, o1, 0x02}, {1, o0, inv(1, o0)}, {1, o1, inv(1, o1)}}, 2, 5, 2},
        {"A across planes reads each plane just written", 2, 5, 1, 2, {0x12, 0x31, 0x32, 0xA4}, -1, 4,
         {{0, o0, 0x31}, {0, o1, 0x32}, {1, o0, 0x31}, {1, o1, 0x32}, {2, o0, 0x31}, {2, o1, 0x32}},
         2, 5, 3},
        {"D across planes inverts twice", 2, 5, 1, 2, {0x12, 0x31, 0x32, 0xD4}, -1, 4,
         {{0, o0, 0x31}, {0, o1, 0x32}, {1, o0, 0xCE}, {1, o1, 0xCD}, {2, o0, 0x31}, {2, o1, 0x32}},
         2, 5, 3},
        {"A from plane 3 on into plane 0 of the next column", 2, 5, 2, 1, {0x14, 1, 2, 3, 4, 0xA2}, -1, 6,
         {{0, o0, 1}, {1, o0, 2}, {2, o0, 3}, {3, o0, 4}, {1, o0 + 1, old(0, o0 + 1)}}, 3, 5, 2},
        {"8 in plane 3 copies this picture's plane 0", 2, 5, 1, 1, {0x11, 0x77, 0x02, 0x66, 0x81}, -1, 5,
         {{0, o0, 0x77}, {1, o0, 0x66}, {2, o0, 0x66}, {3, o0, 0x77}}, 3, 5, 0},
    };
    for (const DecodeCase& c : cases) run_case(c, zrv_decode_body);
}

// Placements past the screen's edges reach only plane memory: off-screen bytes are kept
// and read back, past column 79 lands on the next line, offsets wrap at 16 bits.
TEST_F(ZrvDecoderTest, PlacementsOffTheScreen) {
    const DecodeCase cases[] = {
        {"past column 79 lands on the next line", 79, 0, 2, 1, join({{0x18}, literals(8, 1)}), -1, 9,
         {{0, 79, 1}, {1, 79, 2}, {2, 79, 3}, {3, 79, 4}, {0, 80, 5}, {1, 80, 6}, {2, 80, 7}, {3, 80, 8}},
         81, 0, 0},
        {"below line 399 is kept and read back", 0, 399, 1, 2, {0x12, 0xA1, 0xA2, 0x82}, -1, 4,
         {{0, 31920, 0xA1}, {0, 32000, 0xA2}, {1, 31920, 0xA1}, {1, 32000, 0xA2}}, 0, 399, 2},
        {"x0 -1 wraps to offset 65535", -1, 0, 1, 2, {0x12, 0xA1, 0xA2}, -1, 3,
         {{0, 65535, 0xA1}, {0, 79, 0xA2}}, -1, 0, 1},
        {"y0 -1 wraps to offset 65456", 0, -1, 1, 2, {0x12, 0xA1, 0xA2}, -1, 3,
         {{0, 65456, 0xA1}, {0, 0, 0xA2}}, 0, -1, 1},
        {"line 819 wraps past 65535", 0, 819, 1, 2, {0x12, 0xA1, 0xA2}, -1, 3,
         {{0, 65520, 0xA1}, {0, 64, 0xA2}}, 0, 819, 1},
        {"run past the right edge at x0 32000", 32000, 0, 1, 1, {0x06, 0x5E}, -1, 2,
         {{0, 32000, 0x5E}, {1, 32000, 0x5E}, {2, 32000, 0x5E}, {3, 32000, 0x5E}, {0, 32001, 0x5E},
          {1, 32001, 0x5E}},
         32001, 0, 2},
        {"F over a huge column through every offset", 0, -400, 1, 1220, {0xF1}, -1, 1,
         column(0, 0, -400, 1220, 0xFF), 0, -400, 1},
    };
    for (const DecodeCase& c : cases) run_case(c, zrv_decode_body);
}

}  // namespace
