// The per-image loop: for each picture the palette reaches the display first, then the
// palette file is written, then the information lines are printed, then the picture is
// drawn, then (.P files under -K) the key check runs.
#include "load/picture_loop.h"

#include "base/texts.h"
#include "decode/decoders.h"
#include "load/file_buffer.h"
#include "load/picture_walk.h"
#include "palette/output.h"
#include "palette/tone.h"
#include "pc98/console.h"

namespace {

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

}  // namespace

int load_picture_file(const Settings& settings, LoadState& state, ScreenDevice& s, FILE* file, KeyCheck key_check) {
    PictureWalk walk = walk_start(state);
    if (!read_into_buffer(state, file)) return 0;
    int result = 0;
    while (result == 0 && walk_next_picture(walk, state, settings.preset_number)) {
        palette_output(settings, s, palette_scale_tone(state.palette, settings.tone));
        if (settings.write_palette_file) palette_file_write(state.palette, state.rgb_path);
        if (settings.show_info) print_info(state);
        decode_body(state, s);
        if (state.is_p_file == 1 && settings.wait_key) result = key_check();
    }
    release_buffer(state);
    return result;
}
