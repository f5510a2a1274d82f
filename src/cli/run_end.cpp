// End of a picture run, and the keyboard checks between pictures.
#include "cli/run_end.h"

#include "base/texts.h"
#include "cli/saver_palette.h"
#include "host/console.h"
#include "host/exit_guard.h"
#include "host/vsync_clock.h"
#include "palette/output.h"
#include "pc98/key_codes.h"

#include <cstdlib>

namespace {

// Where the closing fade's steps are shown.
struct FadeScreen {
    const Settings& settings;
    ScreenDevice& s;
};

// One step of the fade on the screen: the palette, computed before the wait, written right after it.
void show_fade_step(void* context, const Palette& step) {
    const auto& screen = *static_cast<FadeScreen*>(context);
    wait_vsync();
    palette_output(screen.settings, screen.s, step);
}

}  // namespace

void end_run(const Settings& settings, const Picture& last, ScreenDevice& s, int16_t code) {
    console_show_function_keys();
    if (settings.text_off) {
        text_screen_on(s);
        exit_guard_text_screen_off(false);
    }
    if (settings.wait_key) {
        FadeScreen screen{settings, s};
        palette_fade(settings, last.palette, show_fade_step, &screen);
    }
    console_flush_keys();
    std::exit(code);
}

int wait_key_or_break() { return console_flush_and_wait_key() == kBreakCode ? -1 : 0; }

int poll_break() { return console_poll_key() == kBreakCode ? -1 : 0; }

void break_run(const Settings& settings, RunFile& file, const Picture& last, ScreenDevice& s) {
    console_print_line(text_break);
    saver_palette_end(settings, file);  // the saver it was written for does not run
    end_run(settings, last, s, 1);
}
