// Unpacking a picture file with the loader's own walk and decoders.
//
// Each picture is decoded twice from the same read position: once on a power-on screen
// (planes all 0x00) and once on planes all 0xFF. Every byte a decoder writes is a constant
// or a byte read from the planes at that moment, as it is or complemented, so a byte of
// the picture's area that depends on the screen before it differs between the two, and a
// byte changed outside the area differs from its background in at least one of them.
#include "picture_unpack.h"

#include "base/picture_format.h"
#include "base/settings.h"
#include "load/picture_walk.h"
#include "manifest/manifest.h"
#include "pc98/screen.h"
#include "render/screen_image.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kClear = 0x00, kFull = 0xFF;

// Calls f(plane, offset) for the first byte of each plane's line of the area.
template <typename F>
void for_each_area_line(const UnpackedPicture& p, F f) {
    for (int plane = 0; plane < kPlaneCount; ++plane)
        for (int line = p.y0; line < p.y0 + p.height; ++line) f(plane, line * kLineBytes + p.x0);
}

// True when any byte of the area differs between the two screens.
bool area_differs(const ScreenDevice& a, const ScreenDevice& b, const UnpackedPicture& p) {
    bool differs = false;
    for_each_area_line(p, [&](int plane, int offset) {
        differs = differs || std::memcmp(&a.planes[plane][offset], &b.planes[plane][offset], p.width) != 0;
    });
    return differs;
}

// True when some plane byte outside the area is not `background`. The area is filled
// with the background on the way.
bool changed_outside(ScreenDevice& s, const UnpackedPicture& p, uint8_t background) {
    for_each_area_line(p, [&](int plane, int offset) { std::memset(&s.planes[plane][offset], background, p.width); });
    static const std::vector<uint8_t> clear_plane(kPlaneStorageBytes, kClear), full_plane(kPlaneStorageBytes, kFull);
    const uint8_t* want = (background == kFull ? full_plane : clear_plane).data();
    for (int plane = 0; plane < kPlaneCount; ++plane)
        if (std::memcmp(s.planes[plane], want, kPlaneStorageBytes) != 0) return true;
    return false;
}

// Draws the current picture on both screens and fills in what follows from them.
void draw_picture(PictureInput& input, const Picture& picture, ScreenDevice& clear, ScreenDevice& full,
                  UnpackedPicture& p) {
    screen_power_on(clear);
    std::memset(full.planes, kFull, sizeof full.planes);
    decode_body(picture, input, full);
    p.complete = walk_draw_picture(input, picture, clear).complete;
    if (p.outside_screen) {
        // The lines that do lie on the screen, from its first.
        const int64_t lines = visible_lines(p.x0, p.y0, p.width, p.height);
        if (lines > 0) p.image = placement_image(clear, p.x0, p.y0, p.width, static_cast<int>(lines), p.shown);
        return;
    }
    p.image = placement_image(clear, p.x0, p.y0, p.width, p.height, p.shown);
    p.screen_dependent = area_differs(clear, full, p);
    const bool outside_clear = changed_outside(clear, p, kClear);
    p.writes_outside = outside_clear || changed_outside(full, p, kFull);
}

}  // namespace

int32_t unpack_pictures(const PictureInput& file, int16_t preset_number,
                        const std::function<void(UnpackedPicture&)>& take) {
    PictureInput input = file;
    Picture picture;
    PictureWalk walk = walk_start(picture);
    auto clear = std::make_unique<ScreenDevice>();
    auto full = std::make_unique<ScreenDevice>();
    screen_power_on(*full);
    for (;;) {
        const int32_t stray_before = walk.stray_bytes;
        const int32_t at = static_cast<int32_t>(input.cursor - input.buffer);
        if (!walk_next_picture(walk, input, picture, preset_number)) return walk.stray_bytes - stray_before;
        UnpackedPicture p;
        p.image_type = picture.image_type;
        p.x0 = picture.x0, p.y0 = picture.y0, p.width = picture.width, p.height = picture.height;
        p.shown = picture.palette;
        p.shown_preset = walk.tiles_seen > 0                       ? int16_t{kTilePreset}
                         : picture.image_type == kImageZrvPalette ? int16_t{-1}
                                                                  : preset_number;
        p.stray_before = walk.stray_bytes - stray_before;
        p.offset = at + p.stray_before;
        if (picture.image_type == kImageZrvPalette) {
            // The header lies just behind the cursor; after a tile the loader shows preset 6 instead.
            Palette own;
            std::memcpy(own.rgb, input.cursor - kZrvPaletteHeaderBytes + kZrvPaletteAt, kPaletteBytes);
            p.own_palette = own;
        }
        p.outside_screen = !placement_in_visible_planes(picture.x0, picture.y0, picture.width, picture.height);
        draw_picture(input, picture, *clear, *full, p);
        // A body cut short reads zeros past the end, which the file does not hold.
        const int32_t past_end = input.bytes_left < 0 ? -input.bytes_left : 0;
        p.bytes = static_cast<int32_t>(input.cursor - input.buffer) - past_end - p.offset;
        take(p);
    }
}

long count_pictures(const PictureInput& file) {
    PictureInput input = file;
    Picture picture;
    PictureWalk walk = walk_start(picture);
    auto scratch = std::make_unique<ScreenDevice>();  // what a body consumes does not depend on the planes
    long count = 0;
    for (; walk_next_picture(walk, input, picture, kDefaultPreset); ++count) walk_draw_picture(input, picture, *scratch);
    return count;
}
