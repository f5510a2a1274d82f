// The per-image loop: for each picture the palette reaches the display first, then the
// palette file is written, then the information lines are printed, then the picture is
// drawn, then (.P files under -K) the key check runs.
#include "load/picture_loop.h"

#include "load/picture_info.h"
#include "load/picture_walk.h"
#include "palette/output.h"
#include "palette/tone.h"

LoadOutcome show_pictures(const Settings& settings, bool is_p_file, PictureInput& input, Picture& picture,
                          ScreenDevice& s, const PictureHooks& hooks) {
    PictureWalk walk = walk_start(picture);
    while (walk_next_picture(walk, input, picture, settings.preset_number)) {
        palette_output(settings, s, palette_scale_tone(picture.palette, settings.tone));
        if (settings.write_palette_file && hooks.write_palette_file)
            hooks.write_palette_file(hooks.context, picture.palette);
        if (settings.show_info && hooks.print_info) {
            char text[kPictureInfoSize];
            picture_info_text(picture, text);
            hooks.print_info(hooks.context, text);
        }
        walk_draw_picture(input, picture, s);
        if (is_p_file && settings.wait_key && hooks.key_check && hooks.key_check(hooks.context) == -1)
            return kLoadBreak;
    }
    return kLoadDone;
}
