// Screen dumps (`pc98screen dump`: the visible bytes of planes 0..3, then the 48 palette
// register bytes) in tests: random starting screens, pixels set in them, and what zrvl
// shows of a file on a device loaded with one.
#pragma once

#include "pc98/screen.h"
#include "support/device_dir.h"

#include <cstdint>
#include <string>

inline constexpr size_t kDumpBytes = kPlaneCount * kPlaneVisibleBytes + sizeof(ScreenDevice::palette);

// A screen dump of random planes and palette register bytes (any values 0..255).
std::string random_dump(uint32_t seed);

// Sets pixel (x, y) of a screen dump to the colour index.
void set_dump_pixel(std::string& dump, int x, int y, int index);

// Loads the dump into the directory's device, shows the file there with zrvl and returns
// the dump after it.
std::string show_on(const DeviceDir& scene, const std::string& start, const std::string& file);
