// Placement, headers and bodies of the pictures of one file.
#include "zrvpack/picture_pack.h"

#include "pc98/screen.h"
#include "zrvpack/zrv_encode.h"

#include <algorithm>

namespace {

// Appends a 16-bit little-endian field.
void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Appends n zero bytes.
void put_zeros(std::vector<uint8_t>& out, int n) { out.insert(out.end(), n, 0); }

// Appends one picture: header and body.
void pack_one(std::vector<uint8_t>& out, const PackPicture& p) {
    const ScreenPlanes planes = picture_planes(p);
    const int width = p.image.width / 8, height = p.image.height;
    const int x0 = p.x0, y0 = p.y0;
    switch (p.kind) {
    case PackKind::zrv:
    case PackKind::zrv_nopal: {
        out.insert(out.end(), {'z', 'r', 'v'});
        put_zeros(out, 3);
        put16(out, p.kind == PackKind::zrv ? 2 : 0);
        put16(out, x0), put16(out, y0), put16(out, width), put16(out, height);
        put_zeros(out, 4);
        if (p.kind == PackKind::zrv) {
            const Palette palette = picture_palette(p.image);
            out.insert(out.end(), palette.rgb, palette.rgb + kPaletteBytes);
        }
        const uint8_t* const rows[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
        const std::vector<uint8_t> body = zrv_encode_body(zrv_walk_bytes(rows, x0, y0, width, height), height);
        out.insert(out.end(), body.begin(), body.end());
        break;
    }
    case PackKind::beta:
        out.insert(out.end(), {'b', 'e', 't', 'a'});
        put16(out, x0), put16(out, y0), put16(out, width), put16(out, height);
        put_zeros(out, 20);
        for (int y = y0; y < y0 + height; ++y)
            for (int x = x0; x < x0 + width; ++x)
                for (int plane = 0; plane < 4; ++plane) out.push_back(planes[plane][y * 80 + x]);
        break;
    case PackKind::raw:
        for (int plane = 0; plane < 4; ++plane)
            for (int y = y0; y < y0 + height; ++y)
                for (int x = x0; x < x0 + width; ++x) out.push_back(planes[plane][y * 80 + x]);
        break;
    }
}

// True when a body could be misread as a header: it starts with a tag.
bool starts_with_tag(const std::vector<uint8_t>& bytes) {
    auto starts = [&](const char* tag, size_t n) {
        return bytes.size() >= n && std::equal(tag, tag + n, bytes.begin());
    };
    return starts("zrv", 3) || starts("beta", 4);
}

}  // namespace

ScreenPlanes picture_planes(const PackPicture& p) {
    ScreenPlanes planes;
    for (auto& plane : planes) plane.assign(kPlaneVisibleBytes, 0);
    for (int y = 0; y < p.image.height; ++y) {
        for (int x = 0; x < p.image.width; ++x) {
            const uint8_t index = p.image.pixels[static_cast<size_t>(y) * p.image.width + x];
            const int offset = (p.y0 + y) * 80 + p.x0 + x / 8;
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            for (int plane = 0; plane < 4; ++plane)
                if (index >> plane & 1) planes[plane][offset] |= bit;
        }
    }
    return planes;
}

Palette picture_palette(const IndexedImage& image) {
    Palette palette{};
    for (size_t n = 0; n < image.colors.size() && n < kPaletteEntries; ++n)
        for (int c = 0; c < 3; ++c) palette.rgb[3 * n + c] = static_cast<uint8_t>((image.colors[n][c] + 8) / 17);
    return palette;
}

bool plan_pictures(std::vector<PackPicture>& pictures, std::string& error) {
    // The loader's tile position: reset per file, moved by header pictures and tiles.
    int tile_x0 = -kTileColumns, tile_y0 = 0;
    bool header_first = false;
    for (size_t i = 0; i < pictures.size(); ++i) {
        PackPicture& p = pictures[i];
        const int width = p.image.width, height = p.image.height;
        auto refuse = [&](const std::string& why) {
            error = p.name + ": " + why;
            return false;
        };
        if (width % 8 != 0) return refuse("width " + std::to_string(width) + " is not a multiple of 8 pixels");
        if (p.kind == PackKind::raw) {
            if (width != kTileColumns * 8 || height != kTileLines)
                return refuse("a raw tile must be 112 x 128 pixels, not " + std::to_string(width) + " x " +
                              std::to_string(height));
            if (i > 0 && header_first)
                return refuse("a raw tile cannot follow a picture with a header (the loader skips it)");
            tile_x0 += kTileColumns;
            p.x0 = tile_x0, p.y0 = tile_y0;
        } else {
            if (i == 0) header_first = true;
            tile_x0 = p.x0, tile_y0 = p.y0;
        }
        if (p.x0 < 0 || p.y0 < 0 || p.x0 * 8 + width > 640 || p.y0 + height > 400)
            return refuse("a " + std::to_string(width) + " x " + std::to_string(height) + " picture at " +
                          std::to_string(p.x0 * 8) + "," + std::to_string(p.y0) + " does not fit the 640 x 400 screen");
        if (p.kind == PackKind::raw) {
            if (starts_with_tag(pack_picture(p))) return refuse("this raw tile begins with the bytes of a header tag");
        }
    }
    return true;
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
