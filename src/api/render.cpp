// The screen rendered: indexed or RGBA, square or 4:3 pixels, scaled, with or without text.
#include "api/context.h"

#include "render/pixel_shape.h"
#include "render/screen_picture.h"

#include <cstring>

namespace {

bool valid_render(zrvl_format format, zrvl_shape shape, int32_t scale) {
    return (format == ZRVL_FORMAT_INDEXED8 || format == ZRVL_FORMAT_RGBA8) &&
           (shape == ZRVL_SHAPE_SQUARE || shape == ZRVL_SHAPE_4_3) && scale >= 1 && scale <= ZRVL_MAX_SCALE;
}

PixelShape pixel_shape(zrvl_shape shape) { return shape == ZRVL_SHAPE_4_3 ? PS_4_3 : PS_SQUARE; }

// The planes in the palette registers and, with `text`, the text layer in the context's glyphs.
PictureLayers layers_of(const zrvl_ctx& ctx, bool text) {
    PictureLayers layers;
    layers.text = text ? &ctx.font : nullptr;
    return layers;
}

}  // namespace

zrvl_error zrvl_render_size(zrvl_format format, zrvl_shape shape, int32_t scale, int32_t* width, int32_t* height,
                            size_t* size) {
    if (!valid_render(format, shape, scale) || !width || !height || !size) return ZRVL_EINVAL;
    *width = ZRVL_SCREEN_WIDTH * scale;
    *height = shape_height(pixel_shape(shape)) * scale;
    *size = static_cast<size_t>(*width) * static_cast<size_t>(*height) * (format == ZRVL_FORMAT_RGBA8 ? 4u : 1u);
    return ZRVL_OK;
}

zrvl_error zrvl_render(zrvl_ctx* ctx, zrvl_format format, zrvl_shape shape, int32_t scale, uint32_t flags, uint8_t* out,
                       size_t size) {
    int32_t width = 0, height = 0;
    size_t needed = 0;
    if (!ctx || !out || (flags & ~ZRVL_RENDER_TEXT)) return ZRVL_EINVAL;
    if (const zrvl_error err = zrvl_render_size(format, shape, scale, &width, &height, &needed)) return err;
    if (size < needed) return ZRVL_EBUFSIZE;
    const bool text = flags & ZRVL_RENDER_TEXT;
    if (text && ctx->font.glyphs.empty()) return ZRVL_ENOFONT;
    return without_exceptions([&] {
        const IndexedImage screen = screen_picture(*ctx->screen, layers_of(*ctx, text));
        const IndexedImage shaped = shaped_picture(screen, pixel_shape(shape), scale);
        if (format == ZRVL_FORMAT_INDEXED8) {
            std::memcpy(out, shaped.pixels.data(), shaped.pixels.size());
            return ZRVL_OK;
        }
        for (const uint8_t index : shaped.pixels) {
            const auto& colour = shaped.colors[index];
            *out++ = colour[0], *out++ = colour[1], *out++ = colour[2], *out++ = 255;
        }
        return ZRVL_OK;
    });
}

zrvl_error zrvl_render_colours(zrvl_ctx* ctx, uint8_t rgb[ZRVL_COLOURS * 3]) {
    if (!ctx || !rgb) return ZRVL_EINVAL;
    return without_exceptions([&] {
        // With a text layer named, the text colours follow the registers'.
        const auto colours = picture_colours(*ctx->screen, layers_of(*ctx, true));
        for (const auto& colour : colours) *rgb++ = colour[0], *rgb++ = colour[1], *rgb++ = colour[2];
        return ZRVL_OK;
    });
}

zrvl_error zrvl_set_font_hex(zrvl_ctx* ctx, const char* hex, size_t size) {
    if (!ctx || (!hex && size > 0)) return ZRVL_EINVAL;
    return without_exceptions([&] {
        GlyphFont font;
        if (add_hex_glyphs(font, std::string_view(hex, size)) == 0) return ZRVL_EFONT;
        ctx->font = std::move(font);
        return ZRVL_OK;
    });
}
