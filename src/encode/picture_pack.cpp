// Placement, headers and bodies of the pictures of one file.
#include "encode/picture_pack.h"

#include "base/picture.h"
#include "base/picture_format.h"
#include "base/settings.h"
#include "encode/zrv_encode.h"
#include "load/buffer_block.h"
#include "load/picture_walk.h"
#include "pc98/screen.h"
#include "render/screen_image.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Sets the 16-bit little-endian field at a header offset.
void set16(uint8_t* header, int offset, int64_t value) {
    header[offset] = static_cast<uint8_t>(value & 0xFF);
    header[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Sets the four placement fields from `at` on.
void set_placement(uint8_t* header, int at, int64_t x0, int64_t y0, int width, int height) {
    set16(header, at, x0), set16(header, at + 2, y0), set16(header, at + 4, width), set16(header, at + 6, height);
}

// Appends one picture: header and body.
void pack_one(std::vector<uint8_t>& out, const PackPicture& p) {
    const ScreenPlanes planes = picture_planes(p);
    const int width = p.image.width / 8, height = p.image.height;
    const int x0 = static_cast<int>(p.x0), y0 = static_cast<int>(p.y0);  // planned: in the visible planes
    uint8_t header[kZrvPaletteHeaderBytes] = {};
    switch (p.kind) {
    case PackKind::zrv:
    case PackKind::zrv_nopal: {
        std::memcpy(header, kZrvTag, sizeof kZrvTag);
        set16(header, kZrvPaletteFlagAt, p.kind == PackKind::zrv ? kZrvPaletteFlag : 0);
        set_placement(header, kZrvPlacementAt, x0, y0, width, height);
        if (p.kind == PackKind::zrv) std::memcpy(header + kZrvPaletteAt, picture_palette(p).rgb, kPaletteBytes);
        out.insert(out.end(), header, header + (p.kind == PackKind::zrv ? kZrvPaletteHeaderBytes : kZrvHeaderBytes));
        const uint8_t* const rows[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
        const std::vector<uint8_t> body = zrv_encode_body(zrv_walk_bytes(rows, x0, y0, width, height), height);
        out.insert(out.end(), body.begin(), body.end());
        break;
    }
    case PackKind::beta:
        std::memcpy(header, kBetaTag, sizeof kBetaTag);
        set_placement(header, kBetaPlacementAt, x0, y0, width, height);
        out.insert(out.end(), header, header + kBetaHeaderBytes);
        for (int y = y0; y < y0 + height; ++y)
            for (int x = x0; x < x0 + width; ++x)
                for (int plane = 0; plane < kPlaneCount; ++plane) out.push_back(planes[plane][y * kLineBytes + x]);
        break;
    case PackKind::raw:
        for (int plane = 0; plane < kPlaneCount; ++plane)
            for (int y = y0; y < y0 + height; ++y)
                for (int x = x0; x < x0 + width; ++x) out.push_back(planes[plane][y * kLineBytes + x]);
        break;
    }
}

// True when a tile's bytes could be misread as a header: they start with a tag.
bool starts_with_tag(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= sizeof kBetaTag && (is_zrv_header(bytes.data()) || is_beta_header(bytes.data()));
}

}  // namespace

bool parse_kind(const std::string& text, PackKind& kind) {
    if (text == "zrv") kind = PackKind::zrv;
    else if (text == "zrv-nopal") kind = PackKind::zrv_nopal;
    else if (text == "beta") kind = PackKind::beta;
    else if (text == "raw") kind = PackKind::raw;
    else return false;
    return true;
}

const char* kind_name(PackKind kind) {
    switch (kind) {
    case PackKind::zrv: return "zrv";
    case PackKind::zrv_nopal: return "zrv-nopal";
    case PackKind::beta: return "beta";
    case PackKind::raw: return "raw";
    }
    return "?";
}

int16_t image_type_of(PackKind kind) {
    switch (kind) {
    case PackKind::zrv: return kImageZrvPalette;
    case PackKind::zrv_nopal: return kImageZrv;
    case PackKind::beta: return kImageBeta;
    case PackKind::raw: return kImageRawTile;
    }
    return 0;
}

PackKind kind_of_image_type(int16_t image_type) {
    switch (image_type) {
    case kImageZrvPalette: return PackKind::zrv;
    case kImageZrv: return PackKind::zrv_nopal;
    case kImageBeta: return PackKind::beta;
    default: return PackKind::raw;
    }
}

ScreenPlanes picture_planes(const PackPicture& p) {
    ScreenPlanes planes;
    for (auto& plane : planes) plane.assign(kPlaneVisibleBytes, 0);
    for (int y = 0; y < p.image.height; ++y) {
        for (int x = 0; x < p.image.width; ++x) {
            const uint8_t index = p.image.pixels[static_cast<size_t>(y) * p.image.width + x];
            const int offset = (p.y0 + y) * kLineBytes + p.x0 + x / 8;
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            for (int plane = 0; plane < kPlaneCount; ++plane)
                if (index >> plane & 1) planes[plane][offset] |= bit;
        }
    }
    return planes;
}

Palette picture_palette(const PackPicture& picture) {
    if (picture.palette) return *picture.palette;
    const IndexedImage& image = picture.image;
    Palette palette{};
    for (size_t n = 0; n < image.colors.size() && n < kPaletteEntries; ++n)
        for (int c = 0; c < 3; ++c) palette.rgb[3 * n + c] = register_value(image.colors[n][c]);
    return palette;
}

PackPlan plan_start() {
    PackPlan plan;
    walk_start(plan.tiles);
    return plan;
}

Status plan_next(PackPlan& plan, PackPicture& p) {
    const size_t i = plan.planned++;
    const int64_t width = p.image.width, height = p.image.height;
    auto refuse = [&](const std::string& why) { return failed(p.name + ": " + why); };
    if (width % 8 != 0) return refuse("width " + std::to_string(width) + " is not a multiple of 8 pixels");
    if (p.kind == PackKind::raw) {
        if (width != kTileColumns * 8 || height != kTileLines)
            return refuse("a raw tile must be 112 x 128 pixels, not " + std::to_string(width) + " x " +
                          std::to_string(height));
        if (i > 0 && plan.header_first) return refuse("a raw tile cannot follow a picture with a header (the loader skips it)");
        place_next_tile(plan.tiles);
        if (p.tile_placement_given && (p.x0 != plan.tiles.x0 || p.y0 != plan.tiles.y0))
            return refuse("the loader places this raw tile at " + std::to_string(plan.tiles.x0 * 8) + "," +
                          std::to_string(plan.tiles.y0) + ", not at " + std::to_string(p.x0 * 8) + "," +
                          std::to_string(p.y0));
        p.x0 = plan.tiles.x0, p.y0 = plan.tiles.y0;
    } else if (i == 0) {
        plan.header_first = true;
    }
    // Small values only reach the sums, so that no placement from a PNG, a manifest or
    // an argument can overflow.
    const bool fits = p.placement_as_loaded
                          ? placement_in_visible_planes(p.x0, p.y0, width / 8, height)
                          : p.x0 >= 0 && p.y0 >= 0 && p.x0 <= kLineBytes && p.y0 <= kScreenHeight &&
                                p.x0 * 8 + width <= kScreenWidth && p.y0 + height <= kScreenHeight;
    if (!fits)
        return refuse("a " + std::to_string(width) + " x " + std::to_string(height) + " picture at " +
                      std::to_string(p.x0 * 8) + "," + std::to_string(p.y0) + " does not fit the 640 x 400 screen");
    if (p.kind == PackKind::raw) {
        if (starts_with_tag(pack_picture(p))) return refuse("this raw tile begins with the bytes of a header tag");
    } else {
        plan.tiles.x0 = static_cast<int16_t>(p.x0), plan.tiles.y0 = static_cast<int16_t>(p.y0);
    }
    return succeeded();
}

void plan_kept(PackPlan& plan, const KeptPicture& kept) {
    const size_t i = plan.planned++;
    if (kept.kind == PackKind::raw) {
        place_next_tile(plan.tiles);
        return;
    }
    if (i == 0) plan.header_first = true;
    plan.tiles.x0 = static_cast<int16_t>(kept.x0), plan.tiles.y0 = static_cast<int16_t>(kept.y0);
}

Status kept_picture_image(const KeptPicture& kept, int64_t lines, IndexedImage& image) {
    PictureInput input;
    if (!copy_into_buffer(input, kept.bytes.data(), kept.bytes.size())) return failed("no memory for its bytes");
    Picture picture;
    PictureWalk walk = walk_start(picture);
    auto screen = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    Status read = succeeded();
    if (!walk_next_picture(walk, input, picture, kDefaultPreset) || walk.stray_bytes != 0)
        read = failed("its bytes hold no picture");
    else if (picture.image_type != image_type_of(kept.kind) || picture.width != kept.columns ||
             picture.height != kept.lines ||
             (kept.kind != PackKind::raw && (picture.x0 != kept.x0 || picture.y0 != kept.y0)))
        read = failed("its bytes hold another kind of picture, or another placement or size");
    else if (lines > kept.lines || !placement_in_visible_planes(picture.x0, picture.y0, picture.width, lines))
        read = failed("its lines do not lie on the screen");
    if (read.ok()) {
        walk_draw_picture(input, picture, *screen);
        // Its colour numbers are compared, not the colours they show.
        if (input.bytes_left > 0) read = failed(std::to_string(input.bytes_left) + " of its bytes are left over");
        else image = placement_image(*screen, picture.x0, picture.y0, picture.width, static_cast<int>(lines), Palette{});
    }
    release_buffer(input);
    return read;
}

Status kept_put_lines(KeptPicture& kept, const IndexedImage& image) {
    if (kept.kind != PackKind::beta && kept.kind != PackKind::raw)
        return failed("an edit of a compressed picture that is not wholly on the screen cannot be packed");
    const int64_t columns = kept.columns, lines = std::min<int64_t>(image.height, kept.lines);
    const int64_t start = kept.kind == PackKind::beta ? kBetaHeaderBytes : 0;
    const int64_t needed = start + columns * kept.lines * kPlaneCount;
    if (image.width != columns * 8 || static_cast<int64_t>(kept.bytes.size()) < needed)
        return failed("its kept bytes do not hold the picture");
    for (int64_t y = 0; y < lines; ++y)
        for (int64_t x = 0; x < columns; ++x)
            for (int plane = 0; plane < kPlaneCount; ++plane) {
                uint8_t byte = 0;
                const uint8_t* pixel = &image.pixels[static_cast<size_t>(y * image.width + x * 8)];
                for (int bit = 0; bit < 8; ++bit) byte = static_cast<uint8_t>(byte << 1 | (pixel[bit] >> plane & 1));
                // A beta body holds a byte column's four planes together; a tile, each plane whole.
                const int64_t at = kept.kind == PackKind::beta ? (y * columns + x) * kPlaneCount + plane
                                                               : (plane * kept.lines + y) * columns + x;
                kept.bytes[static_cast<size_t>(start + at)] = byte;
            }
    return succeeded();
}

Status plan_pictures(std::vector<PackPicture>& pictures) {
    PackPlan plan = plan_start();
    for (PackPicture& p : pictures)
        if (Status planned = plan_next(plan, p); !planned.ok()) return planned;
    return succeeded();
}

std::vector<uint8_t> pack_picture(const PackPicture& picture) {
    std::vector<uint8_t> out;
    pack_one(out, picture);
    return out;
}

std::vector<uint8_t> pack_pictures(const std::vector<PackPicture>& pictures) {
    std::vector<uint8_t> out;
    for (const PackPicture& p : pictures) pack_one(out, p);
    return out;
}
