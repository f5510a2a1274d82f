// libzrvl's C API on any bytes: told by content, opened (copied or borrowed), walked step
// by step with every picture's record and pixels taken, rendered, and the pictures
// encoded again. When the encoder takes every picture, the file it makes walks to the
// same pixels, picture by picture. Pictures larger than kMostEncoded pixels are not
// encoded, so that the optimal encoder leaves the fuzzer its pace.
//
// Input: one byte of settings, then the file.
//   0  bit 0: a .P file   bit 1: borrowed bytes   bit 2: the palette off   bits 3..5: preset
#include "zrvl/zrvl.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kMostEncoded = 128 * 128;

struct Drawn {
    zrvl_rect rect;
    std::vector<uint8_t> pixels;
};

// Walks the open file: every picture's pixels where they can be taken, and whether each was.
bool walk(zrvl_ctx* ctx, zrvl_encoder* enc, std::vector<Drawn>& drawn) {
    bool all_taken = true;
    zrvl_step step;
    while (zrvl_next_step(ctx, &step) == ZRVL_OK) {
        if (step != ZRVL_STEP_PICTURE) continue;
        zrvl_kind kind;
        zrvl_rect rect;
        int32_t whole;
        uint8_t own[ZRVL_PALETTE_BYTES], shown[ZRVL_PALETTE_BYTES];
        if (zrvl_picture_kind(ctx, &kind) || zrvl_picture_rect(ctx, &rect) || zrvl_picture_whole(ctx, &whole) ||
            zrvl_picture_palette(ctx, ZRVL_PALETTE_PICTURE, own) || zrvl_picture_palette(ctx, ZRVL_PALETTE_SHOWN, shown))
            std::abort();
        // Rectangles of the visible screen only: others have no pixels to take.
        if (rect.width <= 0 || rect.height <= 0 || rect.width > 640 || rect.height > 400) {
            all_taken = false;
            continue;
        }
        Drawn d{rect, std::vector<uint8_t>(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height))};
        if (zrvl_picture_pixels(ctx, d.pixels.data(), d.pixels.size())) {
            all_taken = false;
            continue;
        }
        if (enc && static_cast<int64_t>(rect.width) * rect.height > kMostEncoded) {
            all_taken = false;
        } else if (enc) {
            zrvl_rect at = rect;
            if (kind == ZRVL_KIND_RAW_TILE) at.x = at.y = -1;
            if (zrvl_encoder_add(enc, kind, &at, d.pixels.data(), kind == ZRVL_KIND_ZRV_PALETTE ? own : nullptr))
                all_taken = false;
        }
        drawn.push_back(std::move(d));
    }
    return all_taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t settings = data[0];
    const std::vector<uint8_t> file(data + 1, data + size);
    zrvl_file_kind kind;
    int32_t confidence;
    if (zrvl_identify(file.data(), file.size(), &kind, &confidence) || confidence < 0 || confidence > 100) std::abort();

    zrvl_ctx* ctx = zrvl_ctx_new();
    zrvl_encoder* enc = zrvl_encoder_new();
    zrvl_set_option(ctx, "palette", settings & 4 ? 0 : 1);
    zrvl_set_option(ctx, "preset", (settings >> 3) % 7);
    const zrvl_file_kind as = settings & 1 ? ZRVL_FILE_P : ZRVL_FILE_ZRV;
    std::vector<uint8_t> padded(file);
    padded.resize(file.size() + ZRVL_PADDING, 0);
    const zrvl_error opened = settings & 2 ? zrvl_open_borrowed(ctx, padded.data(), file.size(), as)
                                           : zrvl_open(ctx, file.data(), file.size(), as);
    if (opened) std::abort();
    std::vector<Drawn> drawn;
    const bool all_taken = walk(ctx, enc, drawn);
    static uint8_t screen[ZRVL_SCREEN_WIDTH * ZRVL_SCREEN_HEIGHT];
    if (zrvl_render(ctx, ZRVL_FORMAT_INDEXED8, ZRVL_SHAPE_SQUARE, 1, 0, screen, sizeof screen)) std::abort();

    const uint8_t* packed;
    size_t packed_size;
    zrvl_encoder_bytes(enc, &packed, &packed_size);
    if (all_taken && !drawn.empty()) {
        zrvl_ctx* again = zrvl_ctx_new();
        if (zrvl_open(again, packed, packed_size, ZRVL_FILE_P)) std::abort();
        std::vector<Drawn> redrawn;
        walk(again, nullptr, redrawn);
        if (redrawn.size() != drawn.size()) std::abort();
        for (size_t i = 0; i < drawn.size(); ++i)
            if (std::memcmp(&redrawn[i].rect, &drawn[i].rect, sizeof(zrvl_rect)) || redrawn[i].pixels != drawn[i].pixels)
                std::abort();
        zrvl_ctx_free(again);
    }
    zrvl_encoder_free(enc);
    zrvl_ctx_free(ctx);
    return 0;
}
