// The read-back check: a packed file through the loader's own picture walk and decoders.
#include "zrvpack/picture_pack.h"

#include "base/picture_format.h"
#include "base/settings.h"
#include "decode/decoders.h"
#include "load/file_buffer.h"
#include "load/picture_walk.h"
#include "palette/presets.h"
#include "pc98/screen.h"

#include <cstring>
#include <memory>

namespace {

// Fills every plane byte with a pattern that differs per picture, so that a body which
// leaned on what the screen held before would not come out right by chance.
void fill_pattern(ScreenDevice& s, size_t picture) {
    for (int plane = 0; plane < kPlaneCount; ++plane)
        for (int offset = 0; offset < kPlaneStorageBytes; ++offset)
            s.planes[plane][offset] = static_cast<uint8_t>(offset * 7 + plane * 61 + picture * 29 + (offset >> 8));
}

// Compares the screen with the picture's planes inside its area and with the pattern
// outside it; the first difference is the message.
bool compare_screen(const ScreenDevice& s, const ScreenDevice& before, const PackPicture& p, std::string& why) {
    const ScreenPlanes planes = picture_planes(p);
    const int64_t x1 = p.x0 + p.image.width / 8, y1 = p.y0 + p.image.height;
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        for (int offset = 0; offset < kPlaneStorageBytes; ++offset) {
            const int x = offset % kLineBytes, y = offset / kLineBytes;
            const bool inside = offset < kPlaneVisibleBytes && x >= p.x0 && x < x1 && y >= p.y0 && y < y1;
            const uint8_t want = inside ? planes[plane][offset] : before.planes[plane][offset];
            if (s.planes[plane][offset] != want) {
                why = std::string(inside ? "wrong byte" : "byte written outside the picture") + " in plane " +
                      std::to_string(plane) + " at offset " + std::to_string(offset);
                return false;
            }
        }
    }
    return true;
}

// Walks the loaded file, picture by picture, against the pictures it should hold.
bool check_walk(LoadState& state, PictureWalk& walk, const std::vector<PackPicture>& pictures, std::string& error) {
    auto screen = std::make_unique<ScreenDevice>();
    auto before = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const PackPicture& p = pictures[i];
        auto fail = [&](const std::string& why) {
            error = "read-back check failed for picture " + std::to_string(i + 1) + " (" + p.name + "): " + why;
            return false;
        };
        if (state.bytes_left <= 0) return fail("the file ends before it");
        fill_pattern(*screen, i);
        *before = *screen;
        const int32_t stray_before = walk.stray_bytes;
        if (!walk_next_picture(walk, state, kDefaultPreset)) return fail("the file ends before it");
        if (walk.stray_bytes != stray_before) return fail("the loader would skip it as stray bytes");
        if (state.image_type != image_type_of(p.kind)) return fail("read as another kind of picture");
        if (state.x0 != p.x0 || state.y0 != p.y0 || state.width != p.image.width / 8 || state.height != p.image.height)
            return fail("read with another placement or size");
        if (p.kind == PackKind::zrv) {
            // After a tile the loader shows every picture in the tile palette.
            const Palette want = walk.tiles_seen > 0 ? preset_palettes[kTilePreset] : picture_palette(p);
            if (std::memcmp(state.palette.rgb, want.rgb, kPaletteBytes) != 0) return fail("read with another palette");
        }
        decode_body(state, *screen);
        std::string why;
        if (!compare_screen(*screen, *before, p, why)) return fail(why);
    }
    if (state.bytes_left != 0) {
        error = "read-back check failed: " + std::to_string(state.bytes_left) + " bytes left after the last picture";
        return false;
    }
    return true;
}

}  // namespace

bool check_packed(const std::vector<uint8_t>& file, const std::vector<PackPicture>& pictures, std::string& error) {
    LoadState state;
    PictureWalk walk = walk_start(state);
    if (!copy_into_buffer(state, file.data(), file.size())) {
        error = "read-back check failed: no memory for the file";
        return false;
    }
    const bool read_back = check_walk(state, walk, pictures, error);
    release_buffer(state);
    return read_back;
}
