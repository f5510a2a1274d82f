// Contexts: their options, the open file and the run's steps over it.
#include "api/context.h"

#include "base/picture_format.h"
#include "load/buffer_block.h"
#include "load/graphics_screen.h"
#include "palette/presets.h"

#include <cstring>
#include <new>

namespace {

// An option of the context: its name, its range and its place in the settings.
struct Option {
    const char* name;
    int32_t low, high;
    int32_t (*get)(const Settings&);
    void (*set)(Settings&, int32_t);
};

constexpr Option kOptions[] = {
    {"tone", 0, 100, [](const Settings& s) -> int32_t { return s.tone; },
     [](Settings& s, int32_t v) { s.tone = static_cast<int16_t>(v); }},
    {"preset", 0, kPresetCount - 1, [](const Settings& s) -> int32_t { return s.preset_number; },
     [](Settings& s, int32_t v) { s.preset_number = static_cast<int16_t>(v); }},
    {"palette", 0, 1, [](const Settings& s) -> int32_t { return s.palette_off == 0; },
     [](Settings& s, int32_t v) { s.palette_off = v ? 0 : -1; }},
    {"clear", 0, 1, [](const Settings& s) -> int32_t { return s.clear_screen; },
     [](Settings& s, int32_t v) { s.clear_screen = static_cast<uint8_t>(v); }},
};

const Option* find_option(const char* name) {
    if (!name) return nullptr;
    for (const Option& option : kOptions)
        if (std::strcmp(option.name, name) == 0) return &option;
    return nullptr;
}

// Starts the run of a file now in ctx->file, as the loader starts each file.
zrvl_error file_begin(zrvl_ctx* ctx, zrvl_file_kind kind) {
    ctx->file.is_p_file = kind == ZRVL_FILE_P;
    ctx->file_open = true;
    ctx->picture_drawn = false;
    graphics_start(*ctx->screen);
    if (ctx->settings.clear_screen) graphics_clear(*ctx->screen);
    return ZRVL_OK;
}

bool valid_kind(zrvl_file_kind kind) { return kind == ZRVL_FILE_ZRV || kind == ZRVL_FILE_P; }

}  // namespace

zrvl_ctx* zrvl_ctx_new(void) {
    auto* ctx = new (std::nothrow) zrvl_ctx;
    if (!ctx) return nullptr;
    ctx->screen.reset(new (std::nothrow) ScreenDevice);
    if (!ctx->screen) {
        delete ctx;
        return nullptr;
    }
    screen_power_on(*ctx->screen);
    return ctx;
}

void zrvl_ctx_free(zrvl_ctx* ctx) {
    if (!ctx) return;
    zrvl_close(ctx);
    delete ctx;
}

zrvl_error zrvl_set_option(zrvl_ctx* ctx, const char* name, int32_t value) {
    if (!ctx || !name) return ZRVL_EINVAL;
    const Option* option = find_option(name);
    if (!option) return ZRVL_EOPTION;
    if (value < option->low || value > option->high) return ZRVL_EVALUE;
    option->set(ctx->settings, value);
    return ZRVL_OK;
}

zrvl_error zrvl_get_option(zrvl_ctx* ctx, const char* name, int32_t* value) {
    if (!ctx || !name || !value) return ZRVL_EINVAL;
    const Option* option = find_option(name);
    if (!option) return ZRVL_EOPTION;
    *value = option->get(ctx->settings);
    return ZRVL_OK;
}

zrvl_error zrvl_open(zrvl_ctx* ctx, const uint8_t* bytes, size_t size, zrvl_file_kind kind) {
    if (!ctx || (!bytes && size > 0) || !valid_kind(kind)) return ZRVL_EINVAL;
    if (size > static_cast<size_t>(kMaxBufferLength)) return ZRVL_ETOOBIG;
    zrvl_close(ctx);
    if (!picture_file_open(ctx->file, bytes, size)) return ZRVL_ENOMEM;
    return file_begin(ctx, kind);
}

zrvl_error zrvl_open_borrowed(zrvl_ctx* ctx, const uint8_t* bytes, size_t size, zrvl_file_kind kind) {
    if (!ctx || !bytes || !valid_kind(kind)) return ZRVL_EINVAL;
    if (size > static_cast<size_t>(kMaxBufferLength)) return ZRVL_ETOOBIG;
    static_assert(ZRVL_PADDING == kSpareBytes);
    for (size_t i = 0; i < ZRVL_PADDING; ++i)
        if (bytes[size + i] != 0) return ZRVL_EPADDING;
    zrvl_close(ctx);
    picture_file_borrow(ctx->file, bytes, static_cast<int32_t>(size));
    return file_begin(ctx, kind);
}

void zrvl_close(zrvl_ctx* ctx) {
    if (!ctx || !ctx->file_open) return;
    picture_file_close(ctx->file);
    ctx->file_open = false;
    ctx->picture_drawn = false;
}

zrvl_error zrvl_screen_reset(zrvl_ctx* ctx) {
    if (!ctx) return ZRVL_EINVAL;
    screen_power_on(*ctx->screen);
    return ZRVL_OK;
}

zrvl_error zrvl_next_step(zrvl_ctx* ctx, zrvl_step* step) {
    if (!ctx || !step) return ZRVL_EINVAL;
    if (!ctx->file_open) return ZRVL_ENOFILE;
    switch (picture_file_step(ctx->file, ctx->settings, *ctx->screen)) {
    case FileStep::kPictureDrawn:
        ctx->picture_drawn = true;
        *step = ZRVL_STEP_PICTURE;
        return ZRVL_OK;
    case FileStep::kKeyWait: *step = ZRVL_STEP_KEY_WAIT; return ZRVL_OK;
    case FileStep::kFileEnd: *step = ZRVL_STEP_FILE_END; return ZRVL_OK;
    case FileStep::kOver: break;
    }
    return ZRVL_END;
}

zrvl_error zrvl_next_picture(zrvl_ctx* ctx) {
    zrvl_step step;
    for (;;) {
        const zrvl_error err = zrvl_next_step(ctx, &step);
        if (err != ZRVL_OK) return err;
        if (step == ZRVL_STEP_PICTURE) return ZRVL_OK;
    }
}
