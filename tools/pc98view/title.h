// The window's title: the device and what a person watching it needs to know.
#pragma once

#include "pc98/screen.h"

#include <string>

// "pc98view: PATH", then what holds: graphics display off, text screen hidden, a
// high-resolution machine, waiting for a key (each after " · ").
std::string window_title(const std::string& device_path, const ScreenDevice& s);
