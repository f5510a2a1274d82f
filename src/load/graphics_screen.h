// The loader's sequences on the graphics screen: switching it on, and clearing it (-C).
#pragma once

#include "pc98/screen.h"

// Switches on analog 640 x 400 colour graphics with the charger off. The planes are not cleared.
void graphics_start(ScreenDevice& s);

// Clears bytes 0..31,999 of all four planes, as the charger's read-modify-write mode does,
// and leaves the charger off with its tiles 0.
void graphics_clear(ScreenDevice& s);
