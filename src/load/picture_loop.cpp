// The per-image loop: for each picture the palette reaches the display first, then the
// palette file is written, then the information lines are printed, then the picture is
// drawn, then (.P files under -K) the key check runs.
#include "load/picture_loop.h"

#include "decode/decoders.h"
#include "load/file_buffer.h"
#include "load/picture_info.h"
#include "load/picture_walk.h"
#include "palette/output.h"
#include "palette/tone.h"
#include "pc98/console.h"

namespace {

// Prints the type and size lines of the current picture (-I).
void print_info(const LoadState& state) {
    char text[kPictureInfoSize];
    picture_info_text(state, text);
    console_print(text);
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
