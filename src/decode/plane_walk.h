// Where a decoder writes next, and the one step every decoder's walk starts from.
#pragma once

#include "base/picture.h"
#include "base/picture_input.h"
#include "decode/decoders.h"
#include "pc98/screen.h"

#include <cstdint>

// A decoder's walk: the input it reads on a copy of its own (which plane stores cannot
// alias, so that it stays in registers), and the position of the next byte written.
struct PlaneWalk {
    PictureInput in;
    int16_t x;              // byte column
    int16_t y;              // line
    int16_t plane;          // 0..3, or 4 once a raw tile's last plane is done
    uint16_t plane_offset;  // y * 80 + x, modulo 65,536
};

// The walk at the picture's top left in plane 0, reading from the input's cursor.
inline PlaneWalk walk_from_top_left(const Picture& p, const PictureInput& input) {
    return {input, p.x0, p.y0, 0, static_cast<uint16_t>(p.y0 * kLineBytes + p.x0)};
}

// The walk's line offset at (x, y), modulo 65,536.
inline uint16_t line_offset(int16_t x, int16_t y) { return static_cast<uint16_t>(y * kLineBytes + x); }

// What the walk did: the bytes it read since `input`, and whether it got to the
// picture's end with the data still there.
inline DecodeResult walk_result(const PlaneWalk& w, const PictureInput& input, bool at_end) {
    return {input.bytes_left - w.in.bytes_left, at_end && w.in.bytes_left >= 0};
}
