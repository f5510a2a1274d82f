// The screens of a file, through the in-process library.
#include "screen_shots.h"

#include "core/core.h"
#include "load/graphics_screen.h"

#include <memory>

namespace {

// The screen as `pc98screen png` pictures it: the graphics alone, in the registers.
IndexedImage screen_image(const ScreenDevice& s) {
    IndexedImage image = screen_picture(s, {.black_while_graphics_off = false, .text = nullptr, .blink = {}});
    drop_unused_colours(image);
    return image;
}

}  // namespace

void file_screens(const PictureInput& file, const Settings& settings, bool is_p_file, ScreenMoments moments,
                  const std::function<void(int stop, IndexedImage& screen)>& take) {
    auto screen = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    // The file's one copy is read where it lies: the walk takes a cursor of its own.
    PictureFile shown;
    shown.input = file;
    shown.walk = walk_start(shown.picture);
    graphics_start(*screen);
    if (settings.clear_screen) graphics_clear(*screen);
    const bool each_picture = moments == ScreenMoments::kEachStop && is_p_file;
    int stop = 0;
    while (picture_file_show_next(shown, settings, *screen)) {
        if (!each_picture) continue;
        IndexedImage image = screen_image(*screen);
        take(stop++, image);
    }
    if (each_picture) return;  // the wait after the file's last picture shows the same screen again
    IndexedImage image = screen_image(*screen);
    take(0, image);
}
