// The picture drawn last: its kind, rectangle, palettes and pixels.
#include "api/context.h"

#include "render/screen_image.h"

#include <cstring>

namespace {

// The context's picture, or the reason there is none.
zrvl_error drawn_picture(zrvl_ctx* ctx, const Picture*& picture) {
    if (!ctx) return ZRVL_EINVAL;
    if (!ctx->file_open) return ZRVL_ENOFILE;
    if (!ctx->picture_drawn) return ZRVL_ENOPICTURE;
    picture = &ctx->file.picture;
    return ZRVL_OK;
}

}  // namespace

zrvl_error zrvl_picture_kind(zrvl_ctx* ctx, zrvl_kind* kind) {
    const Picture* picture = nullptr;
    if (!kind) return ZRVL_EINVAL;
    if (const zrvl_error err = drawn_picture(ctx, picture)) return err;
    *kind = static_cast<zrvl_kind>(picture->image_type);
    return ZRVL_OK;
}

zrvl_error zrvl_picture_rect(zrvl_ctx* ctx, zrvl_rect* rect) {
    const Picture* picture = nullptr;
    if (!rect) return ZRVL_EINVAL;
    if (const zrvl_error err = drawn_picture(ctx, picture)) return err;
    *rect = {picture->x0 * 8, picture->y0, picture->width * 8, picture->height};
    return ZRVL_OK;
}

zrvl_error zrvl_picture_whole(zrvl_ctx* ctx, int32_t* whole) {
    const Picture* picture = nullptr;
    if (!whole) return ZRVL_EINVAL;
    if (const zrvl_error err = drawn_picture(ctx, picture)) return err;
    *whole = ctx->file.drawn.complete ? 1 : 0;
    return ZRVL_OK;
}

zrvl_error zrvl_picture_palette(zrvl_ctx* ctx, zrvl_palette which, uint8_t rgb[ZRVL_PALETTE_BYTES]) {
    const Picture* picture = nullptr;
    if (!rgb || (which != ZRVL_PALETTE_PICTURE && which != ZRVL_PALETTE_SHOWN)) return ZRVL_EINVAL;
    if (const zrvl_error err = drawn_picture(ctx, picture)) return err;
    static_assert(sizeof ctx->screen->palette == ZRVL_PALETTE_BYTES && sizeof(Palette) == ZRVL_PALETTE_BYTES);
    std::memcpy(rgb, which == ZRVL_PALETTE_PICTURE ? picture->palette.rgb : &ctx->screen->palette[0][0],
                ZRVL_PALETTE_BYTES);
    return ZRVL_OK;
}

zrvl_error zrvl_picture_pixels(zrvl_ctx* ctx, uint8_t* pixels, size_t size) {
    const Picture* picture = nullptr;
    if (!pixels) return ZRVL_EINVAL;
    if (const zrvl_error err = drawn_picture(ctx, picture)) return err;
    if (!placement_in_visible_planes(picture->x0, picture->y0, picture->width, picture->height))
        return ZRVL_EPLACEMENT;
    if (size < static_cast<size_t>(picture->width) * 8 * static_cast<size_t>(picture->height)) return ZRVL_EBUFSIZE;
    return without_exceptions([&] {
        const IndexedImage image =
            placement_image(*ctx->screen, picture->x0, picture->y0, picture->width, picture->height, picture->palette);
        std::memcpy(pixels, image.pixels.data(), image.pixels.size());
        return ZRVL_OK;
    });
}
