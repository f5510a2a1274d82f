// Picture files (base/picture_format.h) from indexed pictures: placement, headers and
// bodies. tools/zrv_encoder/picture_check.h reads a packed file back with the loader's walk.
#pragma once

#include "base/palette.h"
#include "base/picture.h"
#include "base/status.h"
#include "render/indexed_image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class PackKind { zrv, zrv_nopal, beta, raw };

// The kind named "zrv", "zrv-nopal", "beta" or "raw"; false for any other name.
bool parse_kind(const std::string& text, PackKind& kind);
// The name of a kind.
const char* kind_name(PackKind kind);
// The ImageType the loader gives a picture of the kind, and the kind of an ImageType.
int16_t image_type_of(PackKind kind);
PackKind kind_of_image_type(int16_t image_type);

struct PackPicture {
    std::string name;     // the input's name, for messages
    PackKind kind = PackKind::zrv;
    IndexedImage image;
    // Byte column and line, as given: any value is checked before it is stored in a header.
    // Raw tiles are placed by plan_next.
    int64_t x0 = 0;
    int64_t y0 = 0;
    bool tile_placement_given = false;  // a raw tile's x0, y0 are where it must land
    // The placement as the loader had it (from a manifest): it may run past column 79 onto
    // the following line, as the loader's offsets do, if all its bytes stay in the visible planes.
    bool placement_as_loaded = false;
    std::optional<Palette> palette;     // a zrv header's palette bytes as they are, else from the colours
};

// A picture written back as its own bytes from a file (a manifest's kept bytes), with
// its kind, placement (byte column, line) and size (byte columns, lines) as the loader
// read it there.
struct KeptPicture {
    std::string name;  // for messages
    PackKind kind = PackKind::zrv;
    int64_t x0 = 0, y0 = 0, columns = 0, lines = 0;
    std::vector<uint8_t> bytes;
};

// The first `lines` lines of the picture its bytes hold, as colour numbers, read alone
// as the loader reads a file and drawn on a power-on screen (a tile at a file's first
// tile place): as zrvunpack wrote its PNG. Fails when the bytes are not one picture of
// that kind and size.
Status kept_picture_image(const KeptPicture& kept, int64_t lines, IndexedImage& image);

// Puts the image's lines (the first lines of the picture, colour numbers) into the kept
// bytes of an uncompressed picture (beta or raw), the rest kept as they are; fails for a
// compressed one.
Status kept_put_lines(KeptPicture& kept, const IndexedImage& image);

// The four planes of the screen (80 bytes a line) with the picture at its placement, zero elsewhere.
using ScreenPlanes = std::array<std::vector<uint8_t>, 4>;
ScreenPlanes picture_planes(const PackPicture& picture);

// The palette a zrv header stores for the picture: the given bytes, or each 8-bit value
// v of its colours as v / 17 rounded.
Palette picture_palette(const PackPicture& picture);

// The placement of a file's pictures, one after another, as the loader places them.
struct PackPlan {
    Picture tiles;              // the loader's tile position: reset per file, moved by header pictures and tiles
    bool header_first = false;  // the file begins with a header picture, so it cannot hold tiles
    size_t planned = 0;
};
PackPlan plan_start();
// Checks the next picture's size and placement, and its kind against those before it,
// and places a raw tile with the loader's own tile rule; a refusal names the picture.
Status plan_next(PackPlan& plan, PackPicture& picture);
// Takes a kept picture into the plan, where the loader places it.
void plan_kept(PackPlan& plan, const KeptPicture& kept);
// The same for the pictures of a whole file.
Status plan_pictures(std::vector<PackPicture>& pictures);

// One planned picture's header and body.
std::vector<uint8_t> pack_picture(const PackPicture& picture);
// The file: every planned picture's header and body, back to back.
std::vector<uint8_t> pack_pictures(const std::vector<PackPicture>& pictures);
