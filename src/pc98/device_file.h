// The screen device file: where it lives, and mapping it into memory.
#pragma once

#include "pc98/screen.h"

#include <cstddef>

// How a device path was formed.
enum DevicePath {
    kDevicePathFormed,    // the path is in the buffer
    kDevicePathNoHome,    // PC98_SCREEN is unset or empty and there is no home directory
    kDevicePathTooLong,   // the path does not fit the buffer
};

// The device path: $PC98_SCREEN, or ~/.pc98screen when it is unset or empty.
DevicePath screen_device_path(char* out, size_t out_size);

// Maps the device file shared and writable, creating it in the power-on state when it
// does not exist and taking a version-1 device over (its planes, palette and state kept,
// the text screen and key buffer of power-on added). Its blocks are allocated first, so
// that a full disk is an error here and never a fault later. A file that is not a
// screen device is left untouched; the reason goes to `error`. Returns nullptr on failure.
ScreenDevice* screen_device_map(const char* path, char* error, size_t error_size);
// The same for reading only, which needs only read access to an existing device.
const ScreenDevice* screen_device_map_read_only(const char* path, char* error, size_t error_size);

// Maps the device named by screen_device_path, writable or for reading only. On failure
// returns nullptr with a one-line message in `message` that names the path and what is wrong.
ScreenDevice* screen_device_open(char* message, size_t message_size);
const ScreenDevice* screen_device_open_read_only(char* message, size_t message_size);

// Maps the device named by screen_device_path only if a screen device of this version is
// already there; otherwise nullptr, quietly, with nothing created or changed.
ScreenDevice* screen_device_open_existing();
