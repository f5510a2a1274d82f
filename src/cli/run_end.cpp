// End of a picture run, and the keyboard checks between pictures.
#include "cli/run_end.h"

#include "base/texts.h"
#include "palette/output.h"
#include "pc98/console.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kBreakCode = 3;  // Ctrl+C
}

void end_run(const Settings& settings, const LoadState& state, ScreenDevice& s, int16_t code) {
    console_show_function_keys();
    if (settings.text_off) text_screen_on(s);
    if (settings.wait_key) palette_fade(settings, state, s);
    console_flush_keys();
    std::exit(code);
}

int wait_key_or_break() { return console_flush_and_wait_key() == kBreakCode ? -1 : 0; }

int poll_break() { return console_poll_key() == kBreakCode ? -1 : 0; }

void break_run(const Settings& settings, const LoadState& state, ScreenDevice& s) {
    console_print_line(text_break);
    if (settings.mag_save) std::remove(state.rgb_path);  // the saver it was written for does not run
    end_run(settings, state, s, 1);
}
