// What the process puts right on every way out, also when a signal ends or stops it:
// the terminal's modes, the host cursor, the screen device's display state and its mark of
// a program waiting for a key, and a file that must not outlive the run.
//
// Output to a closed pipe is lost without a signal, so the run still reaches its own end.
// A signal that would end the process gives back, in this order: the terminal (which
// needs nothing of the device), the palette file, then the device, which may be gone (its
// file cut short): a fault while touching it leaves the device as it is and ends the
// process by the first signal all the same. A stop gives the terminal back for as long as
// it lasts; continuing in the foreground takes key mode and the hidden cursor again.
#pragma once

#include "pc98/screen.h"

#include <termios.h>

// Installs the endings for the rest of the program. Signals that are ignored or that
// already have a handler are left as they are.
void exit_guard_install();

// From here on the terminal on standard input runs in `keys`, and `normal` is what it
// goes back to on every way out. Only the first call counts.
void exit_guard_take_terminal(const termios& normal, const termios& keys);
// The terminal in its normal modes while another program shares it.
void exit_guard_pause_keys();
// Key mode again after exit_guard_pause_keys.
void exit_guard_resume_keys();

// The screen device whose state the ways out give back; nullptr: none.
void exit_guard_screen(ScreenDevice* s);
// Whether the function-key line and the cursor are hidden now (on the device's text screen,
// and by the sequences on standard error, a terminal's cursor or the machine's sequences
// elsewhere), so that a way out shows them again as the run's end does.
void exit_guard_function_keys_hidden(bool hidden, bool on_terminal);
// Whether the run has switched the text screen off (-T), so that a way out switches it on.
void exit_guard_text_screen_off(bool off);

// A file that an ending signal removes (the palette file a saver is given, a recording not
// yet whole), and the user's own file of that name set aside meanwhile (nullptr or "":
// none), which it puts back. At most 4,095 bytes each; a path of nullptr: none.
void exit_guard_pending_file(const char* path, const char* kept = nullptr);
