// Beta and raw tile copiers: layouts, cut-short bodies, sizes of 0 or less and placements
// past the screen's edges.
#include "support/decode_cases.h"

namespace {

using PlaneCopiersTest = DecodeTest;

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

TEST_F(PlaneCopiersTest, Beta) {
    const DecodeCase cases[] = {
        {"layout 2 x 1", 0, 0, 2, 1, literals(8, 0xB0), -1, 8,
         join({four_planes(0, 0xB0), four_planes(1, 0xB4)}), 0, 1, 0},
        {"two lines, longer data left unread", 10, 20, 1, 2, literals(10, 1), -1, 8,
         join({four_planes(1610, 1), four_planes(1690, 5)}), 10, 22, 0},
        {"cut short inside a column", 0, 0, 2, 1, literals(8, 0xB0), 5, 5,
         join({four_planes(0, 0xB0), {{0, 1, 0xB4}}}), 1, 0, 1},
        {"bytes_left 0", 0, 0, 2, 1, literals(8, 0xB0), 0, 0, {}, 0, 0, 0},
        {"height 0 copies nothing", 4, 4, 2, 0, literals(8, 1), -1, 0, {}, 4, 4, 0},
        {"negative height copies nothing", 4, 4, 2, -1, literals(8, 1), -1, 0, {}, 4, 4, 0},
        {"width 0 acts as 1", 3, 0, 0, 2, literals(8, 1), -1, 8,
         join({four_planes(3, 1), four_planes(83, 5)}), 3, 2, 0},
        {"negative width acts as 1", 3, 0, -2, 2, literals(8, 1), -1, 8,
         join({four_planes(3, 1), four_planes(83, 5)}), 3, 2, 0},
        {"past column 79 lands on the next line", 79, 0, 2, 1, literals(8, 1), -1, 8,
         join({four_planes(79, 1), four_planes(80, 5)}), 79, 1, 0},
        {"below line 399 goes off-screen", 0, 399, 1, 2, literals(8, 1), -1, 8,
         join({four_planes(31920, 1), four_planes(32000, 5)}), 0, 401, 0},
        {"line 500 is off-screen memory", 0, 500, 2, 1, literals(8, 1), -1, 8,
         join({four_planes(40000, 1), four_planes(40001, 5)}), 0, 501, 0},
        {"x0 -1 wraps from offset 65535 to 0", -1, 0, 2, 1, literals(8, 1), -1, 8,
         join({four_planes(65535, 1), four_planes(0, 5)}), -1, 1, 0},
    };
    for (const DecodeCase& c : cases) run_case(c, beta_copy_body);
}

// A full tile at the second tile place: 14 columns x 128 lines per plane.
DecodeCase full_tile() {
    DecodeCase c{"full 14 x 128 tile, longer data left unread", 14, 128, 14, 128, literals(7200, 0),
                 -1, 7168, {}, 14, 128, 4};
    for (int p = 0; p < kPlaneCount; ++p)
        for (int y = 0; y < 128; ++y)
            c.writes = join({c.writes, along_line(p, (128 + y) * kLineBytes + 14, 14, (p * 128 + y) * 14)});
    return c;
}

TEST_F(PlaneCopiersTest, Raw) {
    const DecodeCase cases[] = {
        {"layout 2 x 2", 5, 0, 2, 2, literals(16, 0xB0), -1, 16,
         join({along_line(0, 5, 2, 0xB0), along_line(0, 85, 2, 0xB2), along_line(1, 5, 2, 0xB4),
               along_line(1, 85, 2, 0xB6), along_line(2, 5, 2, 0xB8), along_line(2, 85, 2, 0xBA),
               along_line(3, 5, 2, 0xBC), along_line(3, 85, 2, 0xBE)}),
         5, 0, 4},
        {"cut short at a line end", 5, 0, 2, 2, literals(16, 0xB0), 6, 6,
         join({along_line(0, 5, 2, 0xB0), along_line(0, 85, 2, 0xB2), along_line(1, 5, 2, 0xB4)}), 5, 1,
         1},
        {"cut short inside a line", 5, 0, 2, 2, literals(16, 0xB0), 3, 3,
         join({along_line(0, 5, 2, 0xB0), along_line(0, 85, 1, 0xB2)}), 6, 1, 0},
        {"bytes_left 0", 5, 0, 2, 2, literals(16, 0xB0), 0, 0, {}, 5, 0, 0},
        {"height 0 copies one line a plane", 5, 3, 2, 0, literals(16, 1), -1, 8,
         join({along_line(0, 245, 2, 1), along_line(1, 245, 2, 3), along_line(2, 245, 2, 5),
               along_line(3, 245, 2, 7)}),
         5, 3, 4},
        {"negative height copies one line a plane", 5, 3, 2, -1, literals(16, 1), -1, 8,
         join({along_line(0, 245, 2, 1), along_line(1, 245, 2, 3), along_line(2, 245, 2, 5),
               along_line(3, 245, 2, 7)}),
         5, 3, 4},
        {"width 0 acts as 1", 5, 0, 0, 2, literals(16, 1), -1, 8,
         {{0, 5, 1}, {0, 85, 2}, {1, 5, 3}, {1, 85, 4}, {2, 5, 5}, {2, 85, 6}, {3, 5, 7}, {3, 85, 8}}, 5,
         0, 4},
        {"past column 79 lands on the next line", 79, 0, 2, 1, literals(8, 1), -1, 8,
         join({along_line(0, 79, 2, 1), along_line(1, 79, 2, 3), along_line(2, 79, 2, 5),
               along_line(3, 79, 2, 7)}),
         79, 0, 4},
        {"line 500 is off-screen memory", 0, 500, 2, 1, literals(8, 1), -1, 8,
         join({along_line(0, 40000, 2, 1), along_line(1, 40000, 2, 3), along_line(2, 40000, 2, 5),
               along_line(3, 40000, 2, 7)}),
         0, 500, 4},
        {"y0 -1 wraps to offset 65456", 0, -1, 1, 2, literals(8, 1), -1, 8,
         {{0, 65456, 1}, {0, 0, 2}, {1, 65456, 3}, {1, 0, 4}, {2, 65456, 5}, {2, 0, 6}, {3, 65456, 7},
          {3, 0, 8}},
         0, -1, 4},
        full_tile(),
    };
    for (const DecodeCase& c : cases) run_case(c, raw_copy_body);
}

}  // namespace
