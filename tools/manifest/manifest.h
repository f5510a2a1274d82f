// The manifest of an unpacked picture file: what zrvunpack writes beside the PNGs of a
// file's pictures, and zrvpack --manifest packs again. JSON:
//
//   { "program": "zrvunpack", "source": "MIXED.P", "preset": 2,
//     "pictures": [ { "index": 0, "kind": "zrv", "x": 0, "y": 0, "width": 640, "height": 400,
//                     "palette": ["000000", "0f0d0b", ...], "png": "MIXED-000.png" }, ... ] }
//
// kind: zrv, zrv-nopal, beta or raw. x, y, width, height: the picture's area in pixels.
// palette: a zrv picture's own 16 entries, red, green and blue as two hex digits each,
// the bytes as stored (values above 0f kept). png: the PNG beside the manifest, or null for
// a picture whose area does not lie on the screen. Marks, present when true:
// "screen_dependent" (its pixels depend on what the screen held before it),
// "writes_outside" (it writes outside its own area), "outside_screen" (no PNG).
// tied_pixels, for a picture shown in a palette where several numbers show one colour:
// the colour number of each pixel of such a colour (every other pixel 0), one byte a
// pixel row by row, deflated (zlib) and written as hex digits; packing gives each such
// pixel its number back where the PNG's index cannot tell.
// source: the file name as UTF-8; source_bytes, for a name that was not UTF-8 (code page
// 932 from the machine's disks), its own bytes as hex digits, the name a repack writes.
// bytes, for a picture that a PNG cannot carry whole (marked as below): the file beside
// the manifest that holds the picture's own bytes from the file, header and body, which
// packing writes back as they are while the PNG is unedited. A picture partly off the
// screen then has a PNG of its lines on the screen (its first ones), the rest kept.
#pragma once

#include "base/palette.h"
#include "base/status.h"
#include "encode/picture_pack.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ManifestPicture {
    PackKind kind = PackKind::zrv;
    int64_t x = 0, y = 0, width = 0, height = 0;  // the area in pixels
    std::optional<Palette> palette;               // a zrv picture's own palette bytes
    std::string png;                              // file name beside the manifest; empty for none
    bool screen_dependent = false;
    bool writes_outside = false;
    bool outside_screen = false;
    std::vector<uint8_t> tied_pixels;             // deflated, as in the file; empty for none
    std::string bytes;                            // the file of its own bytes beside the manifest; empty for none
};

struct Manifest {
    std::string source;        // the picture file's name, UTF-8
    std::string source_bytes;  // its own bytes where they are not UTF-8; else empty
    int16_t preset = 2;  // the built-in palette its pictures without one were drawn in (0..6)
    std::vector<ManifestPicture> pictures;
};

// A palette's 16 entries as the manifest writes them: red, green and blue as two hex digits each.
std::vector<std::string> palette_hex(const Palette& palette);

// Bytes as hex digits, two a byte, and back; false when the text is not an even number of them.
std::string hex_text(const std::string& bytes);
bool hex_bytes(const std::string& text, std::string& bytes);

// The lines of a placement (byte columns and lines) that lie in the visible planes from
// its first, as the loader addresses them: all of them for a picture on the screen.
int64_t visible_lines(int64_t x0, int64_t y0, int64_t columns, int64_t lines);

// The manifest as JSON text. Every string in it must pass json_can_hold.
std::string manifest_json(const Manifest& manifest);

// True when the text is UTF-8, as a JSON string must be.
bool json_can_hold(const std::string& text);

// Reads a manifest from JSON text; fails with the reason, naming the picture, when it is
// not one (not JSON at all, a number beyond every range, a field of the wrong type, ...).
Status parse_manifest(const std::string& text, Manifest& manifest);

// The tied_pixels of a picture from its pixels' colour numbers, as the manifest keeps them.
std::vector<uint8_t> deflate_tied_pixels(const std::vector<uint8_t>& numbers);
// The colour numbers back, `count` of them; fails when the data do not give exactly that many.
Status inflate_tied_pixels(const std::vector<uint8_t>& tied_pixels, size_t count, std::vector<uint8_t>& numbers);
