// The per-image loop of a picture run: the walk over a file's pictures, with the run's
// palette output, palette file, information lines and key waits.
#pragma once

#include "base/load_state.h"
#include "base/settings.h"
#include "pc98/screen.h"

#include <cstdio>

// A key check between pictures: 0 to go on, -1 for a break.
using KeyCheck = int (*)();

// Reads the open file whole (closing it), shows every picture in it and releases the
// buffer. In a .P file under -K, `key_check` runs after each picture; the result is -1
// when it gave a break, which ends the file there, and 0 otherwise.
int load_picture_file(const Settings& settings, LoadState& state, ScreenDevice& s, FILE* file, KeyCheck key_check);
