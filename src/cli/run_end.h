// End of a picture run, and the keyboard checks between pictures.
#pragma once

#include "base/picture.h"
#include "base/settings.h"
#include "cli/run_file.h"
#include "pc98/screen.h"

#include <cstdint>

// Gives the console back, switches the text screen on after -T, fades the last picture's
// palette after -K, empties the keyboard and exits with the code.
[[noreturn]] void end_run(const Settings& settings, const Picture& last, ScreenDevice& s, int16_t code);

// Discards typed-ahead keys and waits for a fresh one: -1 for Ctrl+C, else 0.
int wait_key_or_break();
// Takes a key only if one is waiting: -1 for Ctrl+C, else 0.
int poll_break();

// Writes the abort message as a line, ends the palette file written for the MAG save under
// -M and -E (saver_palette_end), and ends the run with code 1.
[[noreturn]] void break_run(const Settings& settings, RunFile& file, const Picture& last, ScreenDevice& s);
