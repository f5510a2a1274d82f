// The screen device file: where it lives, and mapping it into memory.
#pragma once

#include "base/status.h"
#include "pc98/screen.h"

#include <string>

// The device path: $PC98_SCREEN, or ~/.pc98screen when it is unset or empty; fails when
// there is no home directory or the path is too long for one.
Status screen_device_path(std::string& path);

// Maps the device file shared and writable, creating it in the power-on state when it
// does not exist and taking a version-1 device over (its planes, palette and state kept,
// the text screen and key buffer of power-on added). Its blocks are allocated first, so
// that a full disk is an error here and never a fault later. A file that is not a
// screen device is left untouched, and the reason given.
Status screen_device_map(const char* path, ScreenDevice*& s);
// The same for reading only, which needs only read access to an existing device.
Status screen_device_map_read_only(const char* path, const ScreenDevice*& s);

// Maps the device named by screen_device_path, writable or for reading only; the reason
// names the path and what is wrong.
Status screen_device_open(ScreenDevice*& s);
Status screen_device_open_read_only(const ScreenDevice*& s);

// Maps the device named by screen_device_path only if a screen device of this version is
// already there; otherwise nullptr, quietly, with nothing created or changed.
ScreenDevice* screen_device_open_existing();
