// libzrvl for C++: the C API of zrvl.h with its handles owned (RAII), buffers as spans and
// results as values. Failures are the C API's codes, zrvl::error, never exceptions.
//
//   zrvl::context ctx;
//   if (ctx.open(bytes, ZRVL_FILE_P) == ZRVL_OK)
//       while (ctx.next_picture() == ZRVL_OK) { zrvl_rect r = ctx.picture_rect(); ... }
#ifndef ZRVL_HPP
#define ZRVL_HPP

#include "zrvl/zrvl.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace zrvl {

using error = zrvl_error;
using palette = std::array<uint8_t, ZRVL_PALETTE_BYTES>;

// The words of an error code.
inline std::string_view message(error err) { return zrvl_strerror(err); }

// A context: the screen, the options and the open file (zrvl_ctx).
class context {
public:
    context() : ctx_(zrvl_ctx_new()) {}
    // False when the context could not be made (no memory).
    explicit operator bool() const { return ctx_ != nullptr; }
    zrvl_ctx* get() const { return ctx_.get(); }

    error set_option(const char* name, int32_t value) { return zrvl_set_option(get(), name, value); }
    error get_option(const char* name, int32_t& value) const { return zrvl_get_option(get(), name, &value); }

    // The file's bytes, copied.
    error open(std::span<const uint8_t> bytes, zrvl_file_kind kind) {
        return zrvl_open(get(), bytes.data(), bytes.size(), kind);
    }
    // The file's bytes in place: `bytes` is followed by ZRVL_PADDING zeroed bytes and outlives the file.
    error open_borrowed(std::span<const uint8_t> bytes, zrvl_file_kind kind) {
        return zrvl_open_borrowed(get(), bytes.data(), bytes.size(), kind);
    }
    void close() { zrvl_close(get()); }
    error screen_reset() { return zrvl_screen_reset(get()); }

    error next_step(zrvl_step& step) { return zrvl_next_step(get(), &step); }
    error next_picture() { return zrvl_next_picture(get()); }

    // Of the picture drawn last (zeroes without one).
    zrvl_kind picture_kind() const {
        zrvl_kind kind{};
        zrvl_picture_kind(get(), &kind);
        return kind;
    }
    zrvl_rect picture_rect() const {
        zrvl_rect rect{};
        zrvl_picture_rect(get(), &rect);
        return rect;
    }
    bool picture_whole() const {
        int32_t whole = 0;
        zrvl_picture_whole(get(), &whole);
        return whole != 0;
    }
    palette picture_palette(zrvl_palette which) const {
        palette rgb{};
        zrvl_picture_palette(get(), which, rgb.data());
        return rgb;
    }
    // Its colour indices, width x height; empty when its rectangle leaves the screen.
    std::vector<uint8_t> picture_pixels() const {
        const zrvl_rect rect = picture_rect();
        std::vector<uint8_t> pixels(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
        if (zrvl_picture_pixels(get(), pixels.data(), pixels.size()) != ZRVL_OK) pixels.clear();
        return pixels;
    }

    error set_font_hex(std::string_view hex) { return zrvl_set_font_hex(get(), hex.data(), hex.size()); }
    error render(zrvl_format format, zrvl_shape shape, int32_t scale, uint32_t flags, std::span<uint8_t> out) {
        return zrvl_render(get(), format, shape, scale, flags, out.data(), out.size());
    }
    std::array<uint8_t, ZRVL_COLOURS * 3> render_colours() const {
        std::array<uint8_t, ZRVL_COLOURS * 3> rgb{};
        zrvl_render_colours(get(), rgb.data());
        return rgb;
    }

private:
    struct free_ctx {
        void operator()(zrvl_ctx* ctx) const { zrvl_ctx_free(ctx); }
    };
    std::unique_ptr<zrvl_ctx, free_ctx> ctx_;
};

// A render's size: width and height in pixels and its bytes.
struct render_size {
    int32_t width = 0, height = 0;
    size_t bytes = 0;
};
inline render_size size_of_render(zrvl_format format, zrvl_shape shape, int32_t scale) {
    render_size size;
    zrvl_render_size(format, shape, scale, &size.width, &size.height, &size.bytes);
    return size;
}

// An encoder of one picture file (zrvl_encoder).
class encoder {
public:
    encoder() : enc_(zrvl_encoder_new()) {}
    explicit operator bool() const { return enc_ != nullptr; }
    zrvl_encoder* get() const { return enc_.get(); }

    // `pixels` holds rect.width x rect.height indices; `own` a ZRVL_KIND_ZRV_PALETTE picture's palette.
    error add(zrvl_kind kind, const zrvl_rect& rect, std::span<const uint8_t> pixels, const palette* own = nullptr) {
        if (pixels.size() < static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height)) return ZRVL_EBUFSIZE;
        return zrvl_encoder_add(get(), kind, &rect, pixels.data(), own ? own->data() : nullptr);
    }
    // The file's bytes so far, valid until the encoder's next call.
    std::span<const uint8_t> bytes() const {
        const uint8_t* data = nullptr;
        size_t size = 0;
        zrvl_encoder_bytes(get(), &data, &size);
        return {data, size};
    }
    std::string_view message() const { return zrvl_encoder_message(get()); }

private:
    struct free_encoder {
        void operator()(zrvl_encoder* enc) const { zrvl_encoder_free(enc); }
    };
    std::unique_ptr<zrvl_encoder, free_encoder> enc_;
};

// What a picture file's content says it is.
struct identity {
    zrvl_file_kind kind = ZRVL_FILE_UNKNOWN;
    int32_t confidence = 0;
};
inline identity identify(std::span<const uint8_t> bytes) {
    identity found;
    zrvl_identify(bytes.data(), bytes.size(), &found.kind, &found.confidence);
    return found;
}

inline zrvl_file_kind kind_of_name(const char* name) { return zrvl_kind_of_name(name); }

}  // namespace zrvl

#endif
