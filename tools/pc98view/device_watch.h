// The device the window shows, followed at its path: when the file mapped is removed or
// replaced (another device made at the path), the window moves to what the path names.
#pragma once

#include "base/status.h"
#include "pc98/screen.h"

#include <sys/types.h>

#include <string>

struct WatchedDevice {
    std::string path;                // the device path
    const ScreenDevice* screen = nullptr;
    KeyQueue* keys = nullptr;        // its key buffer; nullptr when this user may only read it
    dev_t file_device = 0;           // the file mapped
    ino_t file_inode = 0;
};

// Maps the device at the path (made in the power-on state when there is none): writable
// for the key buffer, else for reading only.
Status watch_device(const std::string& path, WatchedDevice& device);

// True when the path no longer names the file mapped: removed, or replaced by another.
bool device_moved(const WatchedDevice& device);

// Unmaps the device.
void unwatch_device(WatchedDevice& device);
