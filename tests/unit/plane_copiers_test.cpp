// Beta and raw tile copiers: layouts, cut-short bodies, sizes of 0 or less and placements
// past the screen's edges.
#include "support/decode_cases.h"
#include "support/row_name.h"

#include <vector>

namespace {

// Four plane bytes at one offset, from first upward.
Puts four_planes(int offset, int first) {
    Puts out;
    for (int p = 0; p < kPlaneCount; ++p) out.push_back({p, offset, static_cast<uint8_t>(first + p)});
    return out;
}

// count bytes along a line of a plane from offset, counting up from first.
Puts along_line(int plane, int offset, int count, int first) {
    Puts out;
    for (int i = 0; i < count; ++i) out.push_back({plane, offset + i, static_cast<uint8_t>(first + i)});
    return out;
}

std::vector<DecodeCase> beta_rows() {
    return {
        {.name = "layout 2 x 1", .x0 = 0, .y0 = 0, .width = 2, .height = 1,
         .body = literals(8, 0xB0), .length = -1, .consumed = 8,
         .writes = join({four_planes(0, 0xB0), four_planes(1, 0xB4)}), .x = 0, .y = 1, .plane = 0},
        {.name = "two lines, longer data left unread", .x0 = 10, .y0 = 20, .width = 1, .height = 2,
         .body = literals(10, 1), .length = -1, .consumed = 8,
         .writes = join({four_planes(1610, 1), four_planes(1690, 5)}), .x = 10, .y = 22, .plane = 0},
        {.name = "cut short inside a column", .x0 = 0, .y0 = 0, .width = 2, .height = 1,
         .body = literals(8, 0xB0), .length = 5, .consumed = 5,
         .writes = join({four_planes(0, 0xB0), {{0, 1, 0xB4}}}), .x = 1, .y = 0, .plane = 1},
        {.name = "bytes_left 0", .x0 = 0, .y0 = 0, .width = 2, .height = 1,
         .body = literals(8, 0xB0), .length = 0, .consumed = 0,
         .writes = {}, .x = 0, .y = 0, .plane = 0},
        {.name = "height 0 copies nothing", .x0 = 4, .y0 = 4, .width = 2, .height = 0,
         .body = literals(8, 1), .length = -1, .consumed = 0,
         .writes = {}, .x = 4, .y = 4, .plane = 0},
        {.name = "negative height copies nothing", .x0 = 4, .y0 = 4, .width = 2, .height = -1,
         .body = literals(8, 1), .length = -1, .consumed = 0,
         .writes = {}, .x = 4, .y = 4, .plane = 0},
        {.name = "width 0 acts as 1", .x0 = 3, .y0 = 0, .width = 0, .height = 2,
         .body = literals(8, 1), .length = -1, .consumed = 8,
         .writes = join({four_planes(3, 1), four_planes(83, 5)}), .x = 3, .y = 2, .plane = 0},
        {.name = "negative width acts as 1", .x0 = 3, .y0 = 0, .width = -2, .height = 2,
         .body = literals(8, 1), .length = -1, .consumed = 8,
         .writes = join({four_planes(3, 1), four_planes(83, 5)}), .x = 3, .y = 2, .plane = 0},
        {.name = "past column 79 lands on the next line", .x0 = 79, .y0 = 0, .width = 2, .height = 1,
         .body = literals(8, 1), .length = -1, .consumed = 8,
         .writes = join({four_planes(79, 1), four_planes(80, 5)}), .x = 79, .y = 1, .plane = 0},
        {.name = "below line 399 goes off-screen", .x0 = 0, .y0 = 399, .width = 1, .height = 2,
         .body = literals(8, 1), .length = -1, .consumed = 8,
         .writes = join({four_planes(31920, 1), four_planes(32000, 5)}), .x = 0, .y = 401, .plane = 0},
        {.name = "line 500 is off-screen memory", .x0 = 0, .y0 = 500, .width = 2, .height = 1,
         .body = literals(8, 1), .length = -1, .consumed = 8,
         .writes = join({four_planes(40000, 1), four_planes(40001, 5)}), .x = 0, .y = 501, .plane = 0},
        {.name = "x0 -1 wraps from offset 65535 to 0", .x0 = -1, .y0 = 0, .width = 2, .height = 1,
         .body = literals(8, 1), .length = -1, .consumed = 8,
         .writes = join({four_planes(65535, 1), four_planes(0, 5)}), .x = -1, .y = 1, .plane = 0},
    };
}

using BetaCopier = DecodeRows;

TEST_P(BetaCopier, Copies) { run_case(GetParam(), kImageBeta); }

INSTANTIATE_TEST_SUITE_P(Rows, BetaCopier, testing::ValuesIn(beta_rows()), RowName());

// A full tile at the second tile place: 14 columns x 128 lines per plane.
DecodeCase full_tile() {
    DecodeCase c{.name = "full 14 x 128 tile, longer data left unread", .x0 = 14, .y0 = 128, .width = 14,
                 .height = 128, .body = literals(7200, 0), .length = -1, .consumed = 7168, .writes = {},
                 .x = 14, .y = 128, .plane = 4};
    for (int p = 0; p < kPlaneCount; ++p)
        for (int y = 0; y < 128; ++y)
            c.writes = join({c.writes, along_line(p, (128 + y) * kLineBytes + 14, 14, (p * 128 + y) * 14)});
    return c;
}

std::vector<DecodeCase> raw_rows() {
    return {
        {.name = "layout 2 x 2", .x0 = 5, .y0 = 0, .width = 2, .height = 2,
         .body = literals(16, 0xB0), .length = -1, .consumed = 16,
         .writes = join({along_line(0, 5, 2, 0xB0), along_line(0, 85, 2, 0xB2), along_line(1, 5, 2, 0xB4),
                         along_line(1, 85, 2, 0xB6), along_line(2, 5, 2, 0xB8), along_line(2, 85, 2, 0xBA),
                         along_line(3, 5, 2, 0xBC), along_line(3, 85, 2, 0xBE)}),
         .x = 5, .y = 0, .plane = 4},
        {.name = "cut short at a line end", .x0 = 5, .y0 = 0, .width = 2, .height = 2,
         .body = literals(16, 0xB0), .length = 6, .consumed = 6,
         .writes = join({along_line(0, 5, 2, 0xB0), along_line(0, 85, 2, 0xB2), along_line(1, 5, 2, 0xB4)}),
         .x = 5, .y = 1, .plane = 1},
        {.name = "cut short inside a line", .x0 = 5, .y0 = 0, .width = 2, .height = 2,
         .body = literals(16, 0xB0), .length = 3, .consumed = 3,
         .writes = join({along_line(0, 5, 2, 0xB0), along_line(0, 85, 1, 0xB2)}), .x = 6, .y = 1, .plane = 0},
        {.name = "bytes_left 0", .x0 = 5, .y0 = 0, .width = 2, .height = 2,
         .body = literals(16, 0xB0), .length = 0, .consumed = 0,
         .writes = {}, .x = 5, .y = 0, .plane = 0},
        {.name = "height 0 copies one line a plane", .x0 = 5, .y0 = 3, .width = 2, .height = 0,
         .body = literals(16, 1), .length = -1, .consumed = 8,
         .writes = join({along_line(0, 245, 2, 1), along_line(1, 245, 2, 3), along_line(2, 245, 2, 5),
                         along_line(3, 245, 2, 7)}),
         .x = 5, .y = 3, .plane = 4},
        {.name = "negative height copies one line a plane", .x0 = 5, .y0 = 3, .width = 2, .height = -1,
         .body = literals(16, 1), .length = -1, .consumed = 8,
         .writes = join({along_line(0, 245, 2, 1), along_line(1, 245, 2, 3), along_line(2, 245, 2, 5),
                         along_line(3, 245, 2, 7)}),
         .x = 5, .y = 3, .plane = 4},
        {.name = "width 0 acts as 1", .x0 = 5, .y0 = 0, .width = 0, .height = 2,
         .body = literals(16, 1), .length = -1, .consumed = 8,
         .writes = {{0, 5, 1}, {0, 85, 2}, {1, 5, 3}, {1, 85, 4}, {2, 5, 5}, {2, 85, 6}, {3, 5, 7}, {3, 85, 8}},
         .x = 5, .y = 0, .plane = 4},
        {.name = "past column 79 lands on the next line", .x0 = 79, .y0 = 0, .width = 2, .height = 1,
         .body = literals(8, 1), .length = -1, .consumed = 8,
         .writes = join({along_line(0, 79, 2, 1), along_line(1, 79, 2, 3), along_line(2, 79, 2, 5),
                         along_line(3, 79, 2, 7)}),
         .x = 79, .y = 0, .plane = 4},
        {.name = "line 500 is off-screen memory", .x0 = 0, .y0 = 500, .width = 2, .height = 1,
         .body = literals(8, 1), .length = -1, .consumed = 8,
         .writes = join({along_line(0, 40000, 2, 1), along_line(1, 40000, 2, 3), along_line(2, 40000, 2, 5),
                         along_line(3, 40000, 2, 7)}),
         .x = 0, .y = 500, .plane = 4},
        {.name = "y0 -1 wraps to offset 65456", .x0 = 0, .y0 = -1, .width = 1, .height = 2,
         .body = literals(8, 1), .length = -1, .consumed = 8,
         .writes = {{0, 65456, 1}, {0, 0, 2}, {1, 65456, 3}, {1, 0, 4}, {2, 65456, 5}, {2, 0, 6}, {3, 65456, 7},
                    {3, 0, 8}},
         .x = 0, .y = -1, .plane = 4},
        full_tile(),
    };
}

using RawTileCopier = DecodeRows;

TEST_P(RawTileCopier, Copies) { run_case(GetParam(), kImageRawTile); }

INSTANTIATE_TEST_SUITE_P(Rows, RawTileCopier, testing::ValuesIn(raw_rows()), RowName());

}  // namespace
