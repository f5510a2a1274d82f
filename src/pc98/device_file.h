// The screen device file: where it lives, and mapping it into memory.
#pragma once

#include "pc98/screen.h"

#include <cstddef>

// The device path: $PC98_SCREEN, or ~/.pc98screen when it is unset or empty.
// Returns false when no path can be formed (no home directory).
bool screen_device_path(char* out, size_t out_size);

// Maps the device file shared and writable, creating it in the power-on state when it
// does not exist. A file that is not a screen device of this version is left untouched;
// the reason goes to `error`. Returns nullptr on failure.
ScreenDevice* screen_device_map(const char* path, char* error, size_t error_size);

// Maps the device named by screen_device_path. On failure returns nullptr with a
// one-line message in `message` that names the path and what is wrong.
ScreenDevice* screen_device_open(char* message, size_t message_size);
