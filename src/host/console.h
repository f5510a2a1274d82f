// The console: texts to standard output, escape sequences to standard error, keys in.
//
// Texts are code page 932 bytes. On a pipe or a file they are written as they are;
// on a terminal they are shown as UTF-8. Keys come from standard input: a terminal is
// switched to single keys without echo while a picture run lasts; any other input is
// a script of keys, read in order. Once a screen device is attached, every byte written
// also goes to its text screen, and keys come from its key buffer as well.
#pragma once

#include "pc98/screen.h"

#include <cstddef>

// Writes code page 932 bytes to standard output.
void console_write(const char* text, size_t length);
// Writes a zero-terminated text.
void console_print(const char* text);
// Writes a text as a line: a newline follows it.
void console_print_line(const char* text);
// Writes a code page 932 text whose one "%s" stands for a host file name. On a terminal
// the name shows as shown_name gives it (UTF-8, or code page 932 bytes converted, controls
// as '?'), the text around it readable either way; elsewhere every byte goes out as it is.
// On the device's text screen the name is characters alone, never a console sequence.
void console_print_name(const char* format, const char* name);
// Writes a printf-style formatted text.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "\x1b[>1h\x1b[>5h" to standard error: function-key line and cursor hidden.
void console_hide_function_keys();
// "\x1b[>1l\x1b[>5l" to standard error: both shown again.
void console_show_function_keys();

// Attaches the screen device whose text screen shows what the console writes, and whose
// key buffer the keyboard reads as well.
void console_attach_screen(ScreenDevice* s);

// From here to the end of the program a terminal on standard input delivers single keys,
// without echo, Ctrl+C as code 3; the terminal is restored on every way out.
void console_begin_keys();
// The terminal in its normal modes while another program runs on it (Ctrl+C stops that one).
void console_pause_keys();
// Single keys again after console_pause_keys.
void console_resume_keys();
// No key is left waiting, on the terminal or in the key buffer.
void console_flush_keys();
// Shows what standard output holds, discards typed-ahead keys, waits for one key from
// either and returns its code (Ctrl+C gives 3). The device names this program as waiting
// for a key while it waits.
int console_flush_and_wait_key();
// Takes a waiting key from each of the terminal and the key buffer without waiting:
// Ctrl+C (3) if either was one, else the terminal's key, else the buffer's; 0 when none.
int console_poll_key();
