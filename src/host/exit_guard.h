// What the process puts right on every way out, also when a signal ends or stops it:
// the terminal's modes, the host cursor, the device's mark of a program waiting for a key
// and a file that must not outlive the run.
//
// Output to a closed pipe is lost without a signal, so the run still reaches its own end.
// A signal that would end the process first gives the terminal back and removes the
// pending file, then ends it as it would have. A stop gives the terminal back for as long
// as it lasts; continuing in the foreground takes key mode and the hidden cursor again.
#pragma once

#include <termios.h>

#include <cstdint>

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

// Whether the host cursor is hidden now, so that a way out shows it again.
void exit_guard_cursor_hidden(bool hidden);

// The screen device's word that names this process while it waits for a key: every way
// out that ends the process clears it if it still does. nullptr: none.
void exit_guard_key_waiter(uint32_t* waiter);

// A file that an ending signal removes (at most 4,095 bytes of path); nullptr: none.
void exit_guard_pending_file(const char* path);
