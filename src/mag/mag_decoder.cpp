// The MAG reader: the header's figures checked against the file first, then one pass
// over the units, the flag bytes of the line above kept in one line of their own.
#include "mag/mag_decoder.h"

#include "mag/mag_format.h"

#include <cstring>

namespace {

// At most 65,536 pixels a line: 8,192 flag bytes.
constexpr int32_t kMaxFlagBytesPerLine = 65536 / (2 * kMagUnitPixels);

uint32_t field16(const uint8_t* at) { return static_cast<uint32_t>(at[0] | at[1] << 8); }
uint32_t field32(const uint8_t* at) { return field16(at) | field16(at + 2) << 16; }

// True when [offset, offset + length) of the header block lies inside the file.
bool inside(const MagPicture& p, int32_t size, uint32_t offset, int64_t length) {
    return int64_t{p.header_at} + offset + length <= size;
}

// The flag, pixel and flag B sections, bounded by the file.
struct Sections {
    const uint8_t* flag_a;
    const uint8_t* flag_b;
    const uint8_t* flag_b_end;
    const uint8_t* pixels;
    const uint8_t* pixels_end;
};

Sections sections(const uint8_t* bytes, const MagPicture& p) {
    const uint8_t* header = bytes + p.header_at;
    const uint8_t* offsets = header + kMagOffsetsAt;
    const uint8_t* flag_b = header + field32(offsets + 4);
    const uint8_t* pixels = header + field32(offsets + 12);
    return {header + field32(offsets), flag_b, flag_b + field32(offsets + 8), pixels, pixels + field32(offsets + 16)};
}

}  // namespace

const char* mag_read_header(const uint8_t* bytes, int32_t size, MagPicture& picture) {
    if (size < static_cast<int32_t>(sizeof kMagSignature) || std::memcmp(bytes, kMagSignature, sizeof kMagSignature) != 0)
        return "no MAKI02 signature";
    const void* mark = size > kMagCommentFrom
                           ? std::memchr(bytes + kMagCommentFrom, kMagHeaderMark, static_cast<size_t>(size - kMagCommentFrom))
                           : nullptr;
    if (!mark) return "no end of the comment (1Ah)";
    MagPicture p;
    p.header_at = static_cast<int32_t>(static_cast<const uint8_t*>(mark) - bytes) + 1;
    if (!inside(p, size, 0, kMagHeaderBytes + kMagPaletteBytes)) return "the header or the palette ends early";
    const uint8_t* header = bytes + p.header_at;
    if (header[kMagModeAt] & kMag256Colours) return "256 colours: only 16-colour pictures are read";
    const uint32_t x1 = field16(header + kMagPlaceAt) & ~7u, y1 = field16(header + kMagPlaceAt + 2);
    const uint32_t x2 = field16(header + kMagPlaceAt + 4) | 7u, y2 = field16(header + kMagPlaceAt + 6);
    if (x2 < x1 || y2 < y1) return "its right or bottom edge lies before its left or top one";
    p.x = static_cast<uint16_t>(x1);
    p.y = static_cast<uint16_t>(y1);
    p.width = static_cast<int32_t>(x2 - x1 + 1);
    p.height = static_cast<int32_t>(y2 - y1 + 1);
    if (int64_t{p.width} * p.height > kMagMaxPixels) return "larger than 8192 x 8192 pixels";
    const uint8_t* offsets = header + kMagOffsetsAt;
    const int64_t flag_bytes = int64_t{p.width} / (2 * kMagUnitPixels) * p.height;
    if (!inside(p, size, field32(offsets), (flag_bytes + 7) / 8)) return "flag A lies outside the file";
    if (!inside(p, size, field32(offsets + 4), field32(offsets + 8))) return "flag B lies outside the file";
    if (!inside(p, size, field32(offsets + 12), field32(offsets + 16))) return "the pixel data lie outside the file";
    const uint8_t* palette = header + kMagHeaderBytes;
    for (int n = 0; n < kPaletteEntries; ++n) {  // stored green, red, blue
        p.palette.rgb[3 * n] = palette[3 * n + 1];
        p.palette.rgb[3 * n + 1] = palette[3 * n];
        p.palette.rgb[3 * n + 2] = palette[3 * n + 2];
    }
    picture = p;
    return nullptr;
}

const char* mag_decode_pixels(const uint8_t* bytes, int32_t size, const MagPicture& picture, uint8_t* pixels) {
    MagPicture checked;  // every section bounded by the file
    if (const char* why = mag_read_header(bytes, size, checked)) return why;
    if (checked.width != picture.width || checked.height != picture.height) return "not the picture of these bytes";
    Sections s = sections(bytes, checked);
    const int32_t units_per_line = picture.width / kMagUnitPixels;
    const int32_t flag_bytes_per_line = units_per_line / 2;
    uint8_t flags[kMaxFlagBytesPerLine] = {};  // the line above's flag bytes, then this line's
    uint32_t flag_bit = 0;
    for (int32_t y = 0; y < picture.height; ++y) {
        uint8_t* line = pixels + int64_t{y} * picture.width;
        for (int32_t i = 0; i < flag_bytes_per_line; ++i) {
            if (s.flag_a[flag_bit / 8] & 0x80u >> (flag_bit % 8)) {
                if (s.flag_b == s.flag_b_end) return "flag B ends early";
                flags[i] = static_cast<uint8_t>(flags[i] ^ *s.flag_b++);
            }
            ++flag_bit;
            for (int32_t half = 0; half < 2; ++half) {
                const int32_t unit = 2 * i + half;
                const int flag = half == 0 ? flags[i] >> 4 : flags[i] & 15;
                uint8_t* to = line + unit * kMagUnitPixels;
                if (flag == 0) {
                    if (s.pixels_end - s.pixels < 2) return "the pixel data end early";
                    to[0] = static_cast<uint8_t>(s.pixels[0] >> 4);
                    to[1] = static_cast<uint8_t>(s.pixels[0] & 15);
                    to[2] = static_cast<uint8_t>(s.pixels[1] >> 4);
                    to[3] = static_cast<uint8_t>(s.pixels[1] & 15);
                    s.pixels += 2;
                    continue;
                }
                const int32_t sx = unit + kMagCopyFrom[flag].dx, sy = y + kMagCopyFrom[flag].dy;
                if (sx < 0 || sy < 0) return "a unit is copied from outside the picture";
                std::memcpy(to, pixels + int64_t{sy} * picture.width + sx * kMagUnitPixels, kMagUnitPixels);
            }
        }
    }
    return nullptr;
}
