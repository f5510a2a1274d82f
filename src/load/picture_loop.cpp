// Picture headers and the per-image loop.
//
// A picture file holds pictures back to back, with no header, count or index of its own:
//
//   zrv header, 20 bytes, or 68 with a palette      beta header, 32 bytes
//     0  "zrv"                                         0  "beta"
//     6  palette flag; 2 = palette at 20              4  x0     6  y0
//     8  x0   10  y0   12  width   14  height          8  width 10  height
//    20  palette, 48 bytes (flag 2 only)              12  reserved, 20 bytes
//
//   headerless raw tile: 14 byte columns x 128 lines x 4 planes = 7,168 bytes
//
// Fields are signed 16-bit little-endian; x0 and width count byte columns of 8 pixels.
// Each body is followed directly by the next picture; stray bytes between header
// pictures are skipped one at a time.
#include "load/picture_loop.h"

#include "cli/run_end.h"
#include "cli/texts.h"
#include "decode/decoders.h"
#include "load/file_buffer.h"
#include "palette/output.h"
#include "palette/presets.h"
#include "palette/tone.h"
#include "pc98/console.h"

#include <cstring>

namespace {

constexpr int32_t kZrvHeaderBytes = 20;
constexpr int32_t kZrvPaletteHeaderBytes = 68;
constexpr int32_t kBetaHeaderBytes = 32;
constexpr int16_t kTileWidth = 14;
constexpr int16_t kTileHeight = 128;
constexpr int16_t kLastColumn = 79;
constexpr int kTilePreset = 6;

// The signed 16-bit little-endian field at a header offset.
int16_t field16(const uint8_t* header, int offset) {
    return static_cast<int16_t>(header[offset] | header[offset + 1] << 8);
}

// Puts the write position at the placement's top left: x0, y0, and their offset mod 65,536.
void set_write_position(LoadState& state) {
    state.x = state.x0;
    state.y = state.y0;
    state.plane_offset = static_cast<uint16_t>(state.y * kLineBytes + state.x);
}

// Takes x0, y0, width and height from four fields from x0_at on, and sets the write position.
void take_placement(LoadState& state, const uint8_t* header, int x0_at) {
    state.x0 = field16(header, x0_at);
    state.y0 = field16(header, x0_at + 2);
    state.width = field16(header, x0_at + 4);
    state.height = field16(header, x0_at + 6);
    set_write_position(state);
}

// The information text of a picture type.
const char* type_text(int16_t image_type) {
    switch (image_type) {
    case kImageZrv: return text_type_zrv;
    case kImageZrvPalette: return text_type_zrv_palette;
    case kImageBeta: return text_type_beta;
    default: return text_type_raw;
    }
}

// Prints the type and size lines of the current picture (-I).
void print_info(const LoadState& state) {
    console_print(text_type_label);
    console_print(type_text(state.image_type));
    console_printf(text_size_fmt, static_cast<int16_t>(state.width * 8), state.height);
}

// Hands the body at the cursor to the decoder of the picture's type.
void decode_body(LoadState& state, ScreenDevice& s) {
    switch (state.image_type) {
    case kImageRawTile: raw_copy_body(state, s); break;
    case kImageBeta: beta_copy_body(state, s); break;
    default: zrv_decode_body(state, s); break;
    }
}

}  // namespace

int recognise_header(const Settings& settings, LoadState& state) {
    const uint8_t* header = state.cursor;
    if (std::memcmp(header, "zrv", 3) == 0) {
        if (field16(header, 6) == 2) {
            state.image_type = kImageZrvPalette;
            std::memcpy(state.palette.rgb, header + 20, kPaletteBytes);
        } else {
            state.image_type = kImageZrv;
            state.palette = preset_palettes[settings.preset_number];
        }
        take_placement(state, header, 8);
        advance_cursor(state, state.image_type == kImageZrvPalette ? kZrvPaletteHeaderBytes : kZrvHeaderBytes);
        return 0;
    }
    if (std::memcmp(header, "beta", 4) == 0) {
        state.image_type = kImageBeta;
        take_placement(state, header, 4);
        state.palette = preset_palettes[settings.preset_number];
        advance_cursor(state, kBetaHeaderBytes);
        return 0;
    }
    state.image_type = kImageRawTile;
    return -1;
}

void place_next_tile(LoadState& state) {
    state.width = kTileWidth;
    state.height = kTileHeight;
    state.x0 = static_cast<int16_t>(state.x0 + kTileWidth);
    // Past the line's last column, the tiles go on in a new row below.
    if (state.x0 > kLastColumn) {
        state.x0 = 0;
        state.y0 = static_cast<int16_t>(state.y0 + kTileHeight);
    }
    set_write_position(state);
}

void load_picture_file(const Settings& settings, LoadState& state, ScreenDevice& s, FILE* file) {
    state.x0 = -kTileWidth;
    state.y0 = 0;
    if (!read_into_buffer(state, file)) return;

    int32_t pictures_done = 0;
    int32_t tiles_seen = 0;
    do {
        if (recognise_header(settings, state) != 0) {
            if (pictures_done > 0 && tiles_seen == 0) {
                fetch_byte(state);  // a stray byte between header pictures
                continue;
            }
            ++tiles_seen;
            place_next_tile(state);
        }
        if (tiles_seen > 0) state.palette = preset_palettes[kTilePreset];

        palette_output(settings, s, palette_scale_tone(state.palette, settings.tone));
        if (settings.write_palette_file) palette_file_write(state.palette, state.rgb_path);
        if (settings.show_info) print_info(state);
        decode_body(state, s);
        if (state.is_p_file == 1 && settings.wait_key && wait_key_or_break() == -1) break_run(settings, state, s);
        ++pictures_done;
    } while (state.bytes_left > 0);
    release_buffer(state);
}
