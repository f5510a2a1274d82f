// The walk over a loaded file's pictures.
#include "load/picture_walk.h"

#include "base/picture_format.h"
#include "palette/presets.h"

#include <cstring>

namespace {

// Past this column a tile starts a new row.
constexpr int16_t kLastColumn = kLineBytes - 1;

// Takes x0, y0, width and height from the four fields from `at` on.
void take_placement(Picture& picture, const uint8_t* header, int at) {
    picture.x0 = header_field16(header, at);
    picture.y0 = header_field16(header, at + 2);
    picture.width = header_field16(header, at + 4);
    picture.height = header_field16(header, at + 6);
}

}  // namespace

int recognise_header(PictureInput& input, Picture& picture, int16_t preset_number) {
    const uint8_t* header = input.cursor;
    if (is_zrv_header(header)) {
        if (header_field16(header, kZrvPaletteFlagAt) == kZrvPaletteFlag) {
            picture.image_type = kImageZrvPalette;
            std::memcpy(picture.palette.rgb, header + kZrvPaletteAt, kPaletteBytes);
        } else {
            picture.image_type = kImageZrv;
            picture.palette = preset_palettes[preset_number];
        }
        take_placement(picture, header, kZrvPlacementAt);
        advance_cursor(input, picture.image_type == kImageZrvPalette ? kZrvPaletteHeaderBytes : kZrvHeaderBytes);
        return 0;
    }
    if (is_beta_header(header)) {
        picture.image_type = kImageBeta;
        take_placement(picture, header, kBetaPlacementAt);
        picture.palette = preset_palettes[preset_number];
        advance_cursor(input, kBetaHeaderBytes);
        return 0;
    }
    picture.image_type = kImageRawTile;
    return -1;
}

void place_next_tile(Picture& picture) {
    picture.width = kTileColumns;
    picture.height = kTileLines;
    picture.x0 = static_cast<int16_t>(picture.x0 + kTileColumns);
    // Past the line's last column, the tiles go on in a new row below.
    if (picture.x0 > kLastColumn) {
        picture.x0 = 0;
        picture.y0 = static_cast<int16_t>(picture.y0 + kTileLines);
    }
}

PictureWalk walk_start(Picture& picture) {
    picture.x0 = kFirstTileX0;
    picture.y0 = 0;
    return PictureWalk{};
}

bool walk_next_picture(PictureWalk& walk, PictureInput& input, Picture& picture, int16_t preset_number) {
    for (;;) {
        if (walk.pictures_done > 0 && input.bytes_left <= 0) return false;
        if (recognise_header(input, picture, preset_number) != 0) {
            if (walk.pictures_done > 0 && walk.tiles_seen == 0) {
                fetch_byte(input);  // a stray byte between header pictures
                ++walk.stray_bytes;
                continue;
            }
            ++walk.tiles_seen;
            place_next_tile(picture);
        }
        // From a file's first tile on, every picture is shown in the tile palette.
        if (walk.tiles_seen > 0) picture.palette = preset_palettes[kTilePreset];
        ++walk.pictures_done;
        return true;
    }
}

DecodeResult walk_draw_picture(PictureInput& input, const Picture& picture, ScreenDevice& s) {
    const DecodeResult result = decode_body(picture, input, s);
    advance_cursor(input, result.consumed);
    return result;
}
