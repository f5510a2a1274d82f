// The loader's own sequences for opening and clearing the graphics screen.
#pragma once

#include "cli/settings.h"
#include "load/load_state.h"
#include "pc98/screen.h"

// Refuses a high-resolution machine (message, end_run with code 1); otherwise analog
// 640 x 400 colour graphics on, charger off, function-key line and cursor hidden, and
// the text screen hidden under -T.
void graphics_open(const Settings& settings, const LoadState& state, ScreenDevice& s);

// Clears bytes 0..31,999 of all four planes through the charger's read-modify-write mode.
void graphics_clear(ScreenDevice& s);
