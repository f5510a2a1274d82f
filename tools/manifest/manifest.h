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
};

struct Manifest {
    std::string source;  // the picture file's name
    int16_t preset = 2;  // the built-in palette its pictures without one were drawn in (0..6)
    std::vector<ManifestPicture> pictures;
};

// A palette's 16 entries as the manifest writes them: red, green and blue as two hex digits each.
std::vector<std::string> palette_hex(const Palette& palette);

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
