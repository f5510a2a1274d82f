// Beta and raw tile copiers: uncompressed bodies, one plane byte for every byte of data.
//
// Beta: line by line, byte column by byte column, four bytes for planes 0..3 each.
// Raw tile: plane by plane, line by line, byte column by byte column.
// Both stop at the picture's end or the data's, whichever comes first, so neither reads
// past the loaded data. The width test follows the step, so a width of 0 or less acts as
// 1. Offsets wrap at 16 bits; those of 32,000 and more reach the planes' off-screen memory.
// Each copier moves a line's stretch at a time, as many bytes as the line and the data
// both still hold, then takes the line end; a beta picture as wide as the screen, whose
// lines follow one another in the planes, moves in one stretch through all its lines. The
// result is that of a byte-by-byte copy.
#include "decode/decoders.h"

#include "base/picture_format.h"
#include "decode/plane_walk.h"

#include <algorithm>
#include <cstdint>

namespace {

// Byte columns a stretch can take from column x on: to the line's end (at least one),
// and no more than the data holds.
inline int stretch_columns(int16_t x, int16_t right, int32_t columns_in_data) {
    int columns = right - x;
    if (columns < 1) columns = 1;
    return columns < columns_in_data ? columns : static_cast<int>(columns_in_data);
}

// Stores n bytes (under 65,536) of one plane at the offsets from offset on, wrapping past
// 65,535. Up to the wrap the offset runs as a plain int, so the stores form one simple run.
inline void put_run(ScreenDevice& s, int16_t plane, uint16_t offset, const uint8_t* from, int n) {
    const int before_wrap = std::min(n, kPlaneStorageBytes - offset);
    plane_write_run(s, plane, offset, from, before_wrap);
    if (n > before_wrap) plane_write_run(s, plane, 0, from + before_wrap, n - before_wrap);
}

// How far ahead of a copy its data is asked for, and in pieces of how many byte columns a
// long stretch is asked for and copied in turn.
constexpr uintptr_t kPrefetchBytes = 8192;
constexpr int kPrefetchColumns = 1024;

// Asks for the n bytes kPrefetchBytes past `from`: a file mapped from the page cache
// streams in at the speed of memory only so, since the processor's own prefetch stops at
// every 4 KiB page. A prefetch is a hint that never faults, so the bytes past the data's
// end are asked for too; the address is formed as a number, never as a pointer past it.
inline void prefetch_ahead(const uint8_t* from, int n) {
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(from) + kPrefetchBytes;
    for (int at = 0; at < n; at += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + static_cast<uintptr_t>(at)));
}

// Stores n byte columns of four plane bytes each at the offsets from offset on, as put_run,
// asking for their data ahead piece by piece.
inline void put_columns(ScreenDevice& s, uint16_t offset, const uint8_t* from, int n) {
    for (int start = offset; n > 0; start = 0) {
        const int end = std::min(start + n, kPlaneStorageBytes);
        for (int piece = start; piece < end; piece += kPrefetchColumns) {
            const int piece_end = std::min(piece + kPrefetchColumns, end);
            prefetch_ahead(from, (piece_end - piece) * kPlaneCount);
            for (int o = piece; o < piece_end; ++o, from += kPlaneCount)
                for (int16_t p = 0; p < kPlaneCount; ++p) plane_write_byte(s, p, static_cast<uint16_t>(o), from[p]);
        }
        n -= end - start;
    }
}

// Stores a plane's rectangle, line by line from offset `first` on (a plain int, taken
// modulo 65,536 per line), each line wrapping past 65,535 as put_run does. W > 0 is the
// width fixed when compiled, for the tiles' 14 columns: then a line is a few plain moves.
template <int W>
inline void put_plane_lines(ScreenDevice& s, int16_t plane, int first, const uint8_t* from, int width, int height) {
    for (int line = 0, o = first; line < height; ++line, o += kLineBytes, from += width) {
        const uint16_t offset = static_cast<uint16_t>(o);
        if (W > 0 && offset <= kPlaneStorageBytes - W) {
            plane_write_line<W>(s, plane, offset, from);
        } else {
            put_run(s, plane, offset, from, width);
        }
    }
}

// Copies the current plane's whole rectangle in one go when the data holds all of it and
// the walk's line and column ends are plain counts (x0 + width and y0 + height fit 16
// bits), as for every plane of a complete tile; false otherwise. It leaves the walk where
// the byte-by-byte copy would: the next plane, at (x0, y0).
inline bool copy_whole_plane(PlaneWalk& w, const Picture& p, ScreenDevice& s) {
    const int width = p.width, height = p.height;
    const int first = p.y0 * kLineBytes + p.x0;
    if (w.x != p.x0 || w.y != p.y0 || w.plane_offset != static_cast<uint16_t>(first)) return false;
    if (width < 1 || height < 1 || p.x0 + width > INT16_MAX || p.y0 + height > INT16_MAX) return false;
    if (w.in.bytes_left < width * height) return false;
    if (width == kTileColumns) {
        put_plane_lines<kTileColumns>(s, w.plane, first, w.in.cursor, width, height);
    } else {
        put_plane_lines<0>(s, w.plane, first, w.in.cursor, width, height);
    }
    advance_cursor(w.in, width * height);
    ++w.plane;
    return true;
}

// Whether every line of the beta picture starts at the offset where the one above ended:
// the picture is as wide as the screen, and its line ends are plain counts.
inline bool line_after_line(const Picture& p) { return p.width == kLineBytes && p.x0 <= INT16_MAX - kLineBytes; }

// Byte columns a beta stretch can take from the walk on: to the line's end (at least one),
// or on through the lines below where each follows the one above; no more than the data
// holds.
inline int beta_stretch(const PlaneWalk& w, const Picture& p, int16_t right, int16_t bottom) {
    const int columns_in_data = w.in.bytes_left / kPlaneCount;
    if (!line_after_line(p)) return stretch_columns(w.x, right, columns_in_data);
    return std::min((bottom - w.y) * kLineBytes - (w.x - p.x0), columns_in_data);
}

// Moves the walk past a stretch of `columns` byte columns, to where the byte-by-byte copy
// would stand: at x0 on the next line once a line's end is taken.
inline void beta_step(PlaneWalk& w, const Picture& p, int16_t right, int columns) {
    w.plane_offset = static_cast<uint16_t>(w.plane_offset + columns);
    if (line_after_line(p)) {
        const int along = w.x - p.x0 + columns;  // columns from the start of the walk's line
        w.x = static_cast<int16_t>(p.x0 + along % kLineBytes);
        w.y = static_cast<int16_t>(w.y + along / kLineBytes);
        return;
    }
    w.x = static_cast<int16_t>(w.x + columns);
    if (w.x >= right) {
        w.x = p.x0;
        ++w.y;
        w.plane_offset = line_offset(w.x, w.y);
    }
}

}  // namespace

// Copies a beta body until its last line is done or the data runs out.
DecodeResult beta_copy_body(const Picture& picture, const PictureInput& input, ScreenDevice& s) {
    PlaneWalk w = walk_from_top_left(picture, input);
    const int16_t right = static_cast<int16_t>(picture.x0 + picture.width);
    const int16_t bottom = static_cast<int16_t>(picture.y0 + picture.height);
    while (w.in.bytes_left > 0 && w.y < bottom) {
        const int columns = beta_stretch(w, picture, right, bottom);
        if (columns == 0) {
            // Fewer than four bytes left: the last column gets what there is.
            plane_write_byte(s, w.plane++, w.plane_offset, fetch_byte(w.in));
            continue;
        }
        put_columns(s, w.plane_offset, w.in.cursor, columns);
        advance_cursor(w.in, columns * kPlaneCount);
        beta_step(w, picture, right, columns);
    }
    return walk_result(w, input, w.y >= bottom);
}

// Copies a raw tile body until its last plane is done or the data runs out.
DecodeResult raw_copy_body(const Picture& picture, const PictureInput& input, ScreenDevice& s) {
    PlaneWalk w = walk_from_top_left(picture, input);
    const int16_t right = static_cast<int16_t>(picture.x0 + picture.width);
    const int16_t bottom = static_cast<int16_t>(picture.y0 + picture.height);
    while (w.in.bytes_left > 0 && w.plane < kPlaneCount) {
        if (copy_whole_plane(w, picture, s)) continue;
        const int columns = stretch_columns(w.x, right, w.in.bytes_left);
        put_run(s, w.plane, w.plane_offset, w.in.cursor, columns);
        advance_cursor(w.in, columns);
        w.plane_offset = static_cast<uint16_t>(w.plane_offset + columns);
        w.x = static_cast<int16_t>(w.x + columns);
        if (w.x >= right) {
            w.x = picture.x0;
            if (++w.y >= bottom) {
                ++w.plane;
                w.y = picture.y0;
            }
            w.plane_offset = line_offset(w.x, w.y);
        }
    }
    return walk_result(w, input, w.plane >= kPlaneCount);
}
