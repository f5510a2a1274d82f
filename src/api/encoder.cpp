// Encoders: pictures packed into a .ZRV or .P file's bytes with the core's packer.
#include "zrvl/zrvl.h"

#include "api/context.h"
#include "encode/picture_pack.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

struct zrvl_encoder {
    PackPlan plan = plan_start();
    std::vector<uint8_t> bytes;
    std::string message;
};

namespace {

bool pack_kind(zrvl_kind kind, PackKind& pack) {
    switch (kind) {
    case ZRVL_KIND_ZRV: pack = PackKind::zrv_nopal; return true;
    case ZRVL_KIND_ZRV_PALETTE: pack = PackKind::zrv; return true;
    case ZRVL_KIND_BETA: pack = PackKind::beta; return true;
    case ZRVL_KIND_RAW_TILE: pack = PackKind::raw; return true;
    }
    return false;
}

// Every index 0..15.
bool indices_valid(const uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (pixels[i] > 15) return false;
    return true;
}

}  // namespace

zrvl_encoder* zrvl_encoder_new(void) { return new (std::nothrow) zrvl_encoder; }

void zrvl_encoder_free(zrvl_encoder* enc) { delete enc; }

zrvl_error zrvl_encoder_add(zrvl_encoder* enc, zrvl_kind kind, const zrvl_rect* rect, const uint8_t* pixels,
                            const uint8_t* palette) {
    PackKind pack;
    if (!enc || !rect || !pixels || !pack_kind(kind, pack)) return ZRVL_EINVAL;
    if ((kind == ZRVL_KIND_ZRV_PALETTE) != (palette != nullptr)) return ZRVL_EINVAL;
    if (rect->width < 1 || rect->height < 1 || rect->width > ZRVL_SCREEN_WIDTH || rect->height > ZRVL_SCREEN_HEIGHT)
        return ZRVL_EPLACEMENT;
    const size_t count = static_cast<size_t>(rect->width) * static_cast<size_t>(rect->height);
    if (!indices_valid(pixels, count)) return ZRVL_EINVAL;
    const bool tile_anywhere = kind == ZRVL_KIND_RAW_TILE && rect->x == -1 && rect->y == -1;
    if (!tile_anywhere && rect->x % 8 != 0) return ZRVL_EPLACEMENT;
    return without_exceptions([&] {
        PackPicture picture;
        picture.name = "picture " + std::to_string(enc->plan.planned + 1);
        picture.kind = pack;
        picture.image.width = rect->width;
        picture.image.height = rect->height;
        picture.image.pixels.assign(pixels, pixels + count);
        picture.x0 = tile_anywhere ? 0 : rect->x / 8;
        picture.y0 = tile_anywhere ? 0 : rect->y;
        picture.tile_placement_given = kind == ZRVL_KIND_RAW_TILE && !tile_anywhere;
        if (palette) {
            Palette own;
            std::memcpy(own.rgb, palette, ZRVL_PALETTE_BYTES);
            picture.palette = own;
        }
        // A refused picture leaves the file as it was.
        PackPlan plan = enc->plan;
        if (Status planned = plan_next(plan, picture); !planned.ok()) {
            enc->message = planned.error;
            return ZRVL_EPLACEMENT;
        }
        const std::vector<uint8_t> packed = pack_picture(picture);
        enc->bytes.insert(enc->bytes.end(), packed.begin(), packed.end());
        enc->plan = plan;
        enc->message.clear();
        return ZRVL_OK;
    });
}

zrvl_error zrvl_encoder_bytes(zrvl_encoder* enc, const uint8_t** bytes, size_t* size) {
    if (!enc || !bytes || !size) return ZRVL_EINVAL;
    *bytes = enc->bytes.data();
    *size = enc->bytes.size();
    return ZRVL_OK;
}

const char* zrvl_encoder_message(const zrvl_encoder* enc) { return enc ? enc->message.c_str() : ""; }
