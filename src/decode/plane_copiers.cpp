// Beta and raw tile copiers: uncompressed bodies, one plane byte for every byte of data.
//
// Beta: line by line, byte column by byte column, four bytes for planes 0..3 each.
// Raw tile: plane by plane, line by line, byte column by byte column.
// Both test their end before every byte, so neither reads past the loaded data. The
// width test follows the step, so a width of 0 or less acts as 1. Offsets wrap at 16 bits;
// those of 32,000 and more reach the planes' off-screen memory.
#include "decode/decoders.h"

#include <cstdint>

// Copies a beta body until its last line is done or the data runs out.
void beta_copy_body(LoadState& st, ScreenDevice& s) {
    st.plane = 0;
    const int16_t right = static_cast<int16_t>(st.x0 + st.width);
    const int16_t bottom = static_cast<int16_t>(st.y0 + st.height);
    while (st.bytes_left > 0 && st.y < bottom) {
        plane_write_byte(s, st.plane, st.plane_offset, fetch_byte(st));
        if (++st.plane > 3) {
            st.plane = 0;
            ++st.plane_offset;
            if (++st.x >= right) {
                st.x = st.x0;
                ++st.y;
                st.plane_offset = static_cast<uint16_t>(st.y * kLineBytes + st.x);
            }
        }
    }
}

// Copies a raw tile body until plane 3 is done or the data runs out.
void raw_copy_body(LoadState& st, ScreenDevice& s) {
    st.plane = 0;
    const int16_t right = static_cast<int16_t>(st.x0 + st.width);
    const int16_t bottom = static_cast<int16_t>(st.y0 + st.height);
    while (st.bytes_left > 0 && st.plane <= 3) {
        plane_write_byte(s, st.plane, st.plane_offset, fetch_byte(st));
        ++st.plane_offset;
        if (++st.x >= right) {
            st.x = st.x0;
            if (++st.y >= bottom) {
                ++st.plane;
                st.y = st.y0;
            }
            st.plane_offset = static_cast<uint16_t>(st.y * kLineBytes + st.x);
        }
    }
}
