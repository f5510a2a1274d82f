// The walk over a loaded file's pictures.
#include "load/picture_walk.h"

#include "base/picture_format.h"
#include "palette/presets.h"
#include "pc98/screen.h"

#include <cstring>

namespace {

// Past this column a tile starts a new row.
constexpr int16_t kLastColumn = kLineBytes - 1;

// Puts the write position at the placement's top left: x0, y0, and their offset mod 65,536.
void set_write_position(LoadState& state) {
    state.x = state.x0;
    state.y = state.y0;
    state.plane_offset = static_cast<uint16_t>(state.y * kLineBytes + state.x);
}

// Takes x0, y0, width and height from the four fields from `at` on, and sets the write position.
void take_placement(LoadState& state, const uint8_t* header, int at) {
    state.x0 = header_field16(header, at);
    state.y0 = header_field16(header, at + 2);
    state.width = header_field16(header, at + 4);
    state.height = header_field16(header, at + 6);
    set_write_position(state);
}

}  // namespace

int recognise_header(LoadState& state, int16_t preset_number) {
    const uint8_t* header = state.cursor;
    if (is_zrv_header(header)) {
        if (header_field16(header, kZrvPaletteFlagAt) == kZrvPaletteFlag) {
            state.image_type = kImageZrvPalette;
            std::memcpy(state.palette.rgb, header + kZrvPaletteAt, kPaletteBytes);
        } else {
            state.image_type = kImageZrv;
            state.palette = preset_palettes[preset_number];
        }
        take_placement(state, header, kZrvPlacementAt);
        advance_cursor(state, state.image_type == kImageZrvPalette ? kZrvPaletteHeaderBytes : kZrvHeaderBytes);
        return 0;
    }
    if (is_beta_header(header)) {
        state.image_type = kImageBeta;
        take_placement(state, header, kBetaPlacementAt);
        state.palette = preset_palettes[preset_number];
        advance_cursor(state, kBetaHeaderBytes);
        return 0;
    }
    state.image_type = kImageRawTile;
    return -1;
}

void place_next_tile(LoadState& state) {
    state.width = kTileColumns;
    state.height = kTileLines;
    state.x0 = static_cast<int16_t>(state.x0 + kTileColumns);
    // Past the line's last column, the tiles go on in a new row below.
    if (state.x0 > kLastColumn) {
        state.x0 = 0;
        state.y0 = static_cast<int16_t>(state.y0 + kTileLines);
    }
    set_write_position(state);
}

PictureWalk walk_start(LoadState& state) {
    state.x0 = kFirstTileX0;
    state.y0 = 0;
    return PictureWalk{};
}

bool walk_next_picture(PictureWalk& walk, LoadState& state, int16_t preset_number) {
    for (;;) {
        if (walk.pictures_done > 0 && state.bytes_left <= 0) return false;
        if (recognise_header(state, preset_number) != 0) {
            if (walk.pictures_done > 0 && walk.tiles_seen == 0) {
                fetch_byte(state);  // a stray byte between header pictures
                ++walk.stray_bytes;
                continue;
            }
            ++walk.tiles_seen;
            place_next_tile(state);
        }
        // From a file's first tile on, every picture is shown in the tile palette.
        if (walk.tiles_seen > 0) state.palette = preset_palettes[kTilePreset];
        ++walk.pictures_done;
        return true;
    }
}
