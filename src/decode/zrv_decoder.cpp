// ZRV column run-length decoder (the command set is in base/picture_format.h).
//
// Positions and bounds are signed 16-bit as the machine computes them; the plane offset
// is 16-bit and wraps. Offsets of 32,000 and more reach the planes' off-screen memory,
// which keeps what is written there, so a picture placed off the edge cannot write
// anything but plane memory.
#include "decode/decoders.h"

#include "base/picture_format.h"
#include "decode/plane_walk.h"

#include <cstdint>

namespace {

// Rows a column walk takes before its 16-bit offset comes round again: 80 * 4,096 = 65,536.
constexpr int kOffsetPeriod = 4096;

// The column walk of one picture: the walk, and the top line and foot of its columns.
struct ColumnWalk {
    PlaneWalk w;
    int16_t y0;
    int16_t bottom;  // y0 + height, 16-bit
};

// Moves the walk on by the rows just put in the current stretch; past the column's foot
// it goes on at the top of the next plane, and after plane 3 in the next byte column.
inline void step_down(ColumnWalk& c, int rows, uint16_t offset) {
    PlaneWalk& w = c.w;
    w.plane_offset = offset;
    w.y = static_cast<int16_t>(w.y + rows);
    if (w.y >= c.bottom) {
        w.y = c.y0;
        if (++w.plane >= kPlaneCount) {
            w.plane = 0;
            ++w.x;
        }
        w.plane_offset = line_offset(w.x, w.y);
    }
}

// Puts count bytes at the walk position, stepping down the column after each.
// byte(offset) gives each byte just before it is written at offset. The bytes go out in
// stretches that end at a column's foot, the offset rising by 80; with a height of 0 or
// less every stretch is one byte long.
template <typename ByteAt>
inline void column_put(ColumnWalk& c, ScreenDevice& s, int count, ByteAt byte) {
    while (count > 0) {
        int stretch = c.bottom - c.w.y;
        if (stretch < 1) stretch = 1;
        if (stretch > count) stretch = count;
        count -= stretch;
        uint16_t offset = c.w.plane_offset;
        for (int i = 0; i < stretch; ++i) {
            plane_write_byte(s, c.w.plane, offset, byte(offset));
            offset = static_cast<uint16_t>(offset + kLineBytes);
        }
        step_down(c, stretch, offset);
    }
}

// Command F: 0xFF down to the foot of the current plane's column, nothing when the walk
// already stands at or below it (height 0 or less). It is the one command that can pass
// kOffsetPeriod rows (the others put at most 1,022 bytes). Past the period every store
// repeats one already made: the period's stores reach each offset of the plane that is
// congruent to the first modulo 16 once (80 = 16 * 5, and 5 is odd), so those offsets
// are filled in ascending order instead, which the cache takes far better.
inline void fill_to_foot(ColumnWalk& c, ScreenDevice& s) {
    const int rows = c.bottom - c.w.y;
    if (rows < 1) return;
    if (rows >= kOffsetPeriod) {
        for (int offset = c.w.plane_offset % 16; offset < kPlaneStorageBytes; offset += 16)
            plane_write_byte(s, c.w.plane, static_cast<uint16_t>(offset), 0xFF);
    } else {
        uint16_t offset = c.w.plane_offset;
        for (int i = 0; i < rows; ++i) {
            plane_write_byte(s, c.w.plane, offset, 0xFF);
            offset = static_cast<uint16_t>(offset + kLineBytes);
        }
    }
    step_down(c, rows, static_cast<uint16_t>(c.w.plane_offset + rows * kLineBytes));
}

// Takes a command's count: the low nibble, else the count byte, 1 announcing 256 + a second.
inline int fetch_count(PictureInput& in, uint8_t command) {
    int count = command & 0x0F;
    if (count == 0) {
        count = fetch_byte(in);
        if (count == kZrvLongCount) count = 256 + fetch_byte(in);
    }
    return count;
}

// Commands 8..D: puts the source plane's byte at the very offset about to be written,
// read just before the write, complemented when asked. The previous plane of plane 0,
// which has none, is plane 0 itself, so the byte stays as it was (or is inverted in
// place), as with plane 0's own copies.
inline void copy_run(ColumnWalk& c, ScreenDevice& s, int count, const ZrvCopy copy) {
    const ScreenDevice& screen = s;
    column_put(c, s, count, [&](uint16_t offset) {
        const int16_t from = copy.source != kZrvPreviousPlane ? static_cast<int16_t>(copy.source)
                             : c.w.plane > 0                 ? static_cast<int16_t>(c.w.plane - 1)
                                                             : int16_t{0};
        return static_cast<uint8_t>(plane_read_byte(screen, from, offset) ^ copy.invert);
    });
}

}  // namespace

// Runs commands until the picture's last column is passed or the data is used up. A
// command cut off by the data's end still runs whole: the zeroed spare bytes behind the
// data stand in for its missing count, fill and literal bytes.
DecodeResult zrv_decode_body(const Picture& picture, const PictureInput& input, ScreenDevice& s) {
    ColumnWalk c{walk_from_top_left(picture, input), picture.y0, static_cast<int16_t>(picture.y0 + picture.height)};
    PictureInput& in = c.w.in;
    const int16_t right = static_cast<int16_t>(picture.x0 + picture.width);
    while (in.bytes_left > 0 && c.w.x < right) {
        const uint8_t command = fetch_byte(in);
        const int count = fetch_count(in, command);
        const int op = command >> 4;
        if (op >= kZrvFirstPair && op <= kZrvLastPair) {
            const uint8_t* pair = kZrvPairs[op - kZrvFirstPair];
            int next = 0;
            column_put(c, s, 2 * count, [pair, &next](uint16_t) { return pair[next++ & 1]; });
            continue;
        }
        switch (op) {
        case kZrvFill: {
            const uint8_t fill = fetch_byte(in);
            column_put(c, s, count, [fill](uint16_t) { return fill; });
            break;
        }
        case kZrvLiterals:
            column_put(c, s, count, [&in](uint16_t) { return fetch_byte(in); });
            break;
        case kZrvCopyPlane0: copy_run(c, s, count, kZrvCopies[0]); break;
        case kZrvCopyPlane1: copy_run(c, s, count, kZrvCopies[1]); break;
        case kZrvCopyPrevious: copy_run(c, s, count, kZrvCopies[2]); break;
        case kZrvInvertPlane0: copy_run(c, s, count, kZrvCopies[3]); break;
        case kZrvInvertPlane1: copy_run(c, s, count, kZrvCopies[4]); break;
        case kZrvInvertPrevious: copy_run(c, s, count, kZrvCopies[5]); break;
        case kZrvFillToFoot:  // the count is not used
            fill_to_foot(c, s);
            break;
        default:  // kZrvNothing2 and kZrvNothingE: their bytes are taken in and nothing is written
            break;
        }
    }
    return walk_result(c.w, input, c.w.x >= right);
}
