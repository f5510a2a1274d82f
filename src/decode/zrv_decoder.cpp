// ZRV column run-length decoder (the command set is in base/picture_format.h).
//
// Positions and bounds are signed 16-bit as the machine computes them; the plane offset
// is 16-bit and wraps. Offsets of 32,000 and more reach the planes' off-screen memory,
// which keeps what is written there, so a picture placed off the edge cannot write
// anything but plane memory.
#include "decode/decoders.h"

#include "base/picture_format.h"

#include <cstdint>

namespace {

// Rows a column walk takes before its 16-bit offset comes round again: 80 * 4,096 = 65,536.
constexpr int kOffsetPeriod = 4096;

// Moves the walk on by the rows just put in the current stretch; past the column's foot
// it goes on at the top of the next plane, and after plane 3 in the next byte column.
inline void step_down(LoadState& st, int16_t bottom, int rows, uint16_t offset) {
    st.plane_offset = offset;
    st.y = static_cast<int16_t>(st.y + rows);
    if (st.y >= bottom) {
        st.y = st.y0;
        if (++st.plane > 3) {
            st.plane = 0;
            ++st.x;
        }
        st.plane_offset = static_cast<uint16_t>(st.y * kLineBytes + st.x);
    }
}

// Puts count bytes at the walk position, stepping down the column after each.
// byte(offset) gives each byte just before it is written at offset. The bytes go out in
// stretches that end at a column's foot, the offset rising by 80; with a height of 0 or
// less every stretch is one byte long.
template <typename ByteAt>
inline void column_put(LoadState& st, ScreenDevice& s, int count, ByteAt byte) {
    const int16_t bottom = static_cast<int16_t>(st.y0 + st.height);
    while (count > 0) {
        int stretch = bottom - st.y;
        if (stretch < 1) stretch = 1;
        if (stretch > count) stretch = count;
        count -= stretch;
        uint16_t offset = st.plane_offset;
        for (int i = 0; i < stretch; ++i) {
            plane_write_byte(s, st.plane, offset, byte(offset));
            offset = static_cast<uint16_t>(offset + kLineBytes);
        }
        step_down(st, bottom, stretch, offset);
    }
}

// Command F: 0xFF down to the foot of the current plane's column, nothing when the walk
// already stands at or below it (height 0 or less). It is the one command that can pass
// kOffsetPeriod rows (the others put at most 1,022 bytes). Past the period every store
// repeats one already made: the period's stores reach each offset of the plane that is
// congruent to the first modulo 16 once (80 = 16 * 5, and 5 is odd), so those offsets
// are filled in ascending order instead, which the cache takes far better.
inline void fill_to_foot(LoadState& st, ScreenDevice& s) {
    const int16_t bottom = static_cast<int16_t>(st.y0 + st.height);
    const int rows = bottom - st.y;
    if (rows < 1) return;
    if (rows >= kOffsetPeriod) {
        for (int offset = st.plane_offset % 16; offset < kPlaneStorageBytes; offset += 16)
            plane_write_byte(s, st.plane, static_cast<uint16_t>(offset), 0xFF);
    } else {
        uint16_t offset = st.plane_offset;
        for (int i = 0; i < rows; ++i) {
            plane_write_byte(s, st.plane, offset, 0xFF);
            offset = static_cast<uint16_t>(offset + kLineBytes);
        }
    }
    step_down(st, bottom, rows, static_cast<uint16_t>(st.plane_offset + rows * kLineBytes));
}

// Takes a command's count: the low nibble, else the count byte, 1 announcing 256 + a second.
inline int fetch_count(LoadState& st, uint8_t command) {
    int count = command & 0x0F;
    if (count == 0) {
        count = fetch_byte(st);
        if (count == kZrvLongCount) count = 256 + fetch_byte(st);
    }
    return count;
}

// Commands 8..D: puts the source plane's byte at the very offset about to be written,
// read just before the write, complemented when asked. The previous plane of plane 0,
// which has none, is plane 0 itself, so the byte stays as it was (or is inverted in
// place), as with plane 0's own copies.
inline void copy_run(LoadState& st, ScreenDevice& s, int count, const ZrvCopy copy) {
    const ScreenDevice& screen = s;
    column_put(st, s, count, [&](uint16_t offset) {
        const int16_t from = copy.source != kZrvPreviousPlane ? static_cast<int16_t>(copy.source)
                             : st.plane > 0                  ? static_cast<int16_t>(st.plane - 1)
                                                             : int16_t{0};
        return static_cast<uint8_t>(plane_read_byte(screen, from, offset) ^ copy.invert);
    });
}

}  // namespace

// Runs commands until the picture's last column is passed or the data is used up. A
// command cut off by the data's end still runs whole: the zeroed spare bytes behind the
// data stand in for its missing count, fill and literal bytes.
void zrv_decode_body(LoadState& state, ScreenDevice& s) {
    // The walk runs on a local copy, which plane stores cannot alias, so that it stays
    // in registers; the caller's record gets the final state.
    LoadState st = state;
    st.plane = 0;
    const int16_t right = static_cast<int16_t>(st.x0 + st.width);
    while (st.bytes_left > 0 && st.x < right) {
        const uint8_t command = fetch_byte(st);
        const int count = fetch_count(st, command);
        switch (command >> 4) {
        case kZrvFill: {
            const uint8_t fill = fetch_byte(st);
            column_put(st, s, count, [fill](uint16_t) { return fill; });
            break;
        }
        case kZrvLiterals:
            column_put(st, s, count, [&st](uint16_t) { return fetch_byte(st); });
            break;
        case 0x3: case 0x4: case 0x5: case 0x6: case 0x7: {
            const uint8_t* pair = kZrvPairs[(command >> 4) - kZrvFirstPair];
            int next = 0;
            column_put(st, s, 2 * count, [pair, &next](uint16_t) { return pair[next++ & 1]; });
            break;
        }
        case kZrvCopyPlane0: copy_run(st, s, count, kZrvCopies[0]); break;
        case kZrvCopyPlane1: copy_run(st, s, count, kZrvCopies[1]); break;
        case kZrvCopyPrevious: copy_run(st, s, count, kZrvCopies[2]); break;
        case kZrvInvertPlane0: copy_run(st, s, count, kZrvCopies[3]); break;
        case kZrvInvertPlane1: copy_run(st, s, count, kZrvCopies[4]); break;
        case kZrvInvertPrevious: copy_run(st, s, count, kZrvCopies[5]); break;
        case kZrvFillToFoot:  // the count is not used
            fill_to_foot(st, s);
            break;
        default:  // kZrvNothing2 and kZrvNothingE: their bytes are taken in and nothing is written
            break;
        }
    }
    state = st;
}
