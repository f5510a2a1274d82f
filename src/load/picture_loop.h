// Picture headers and the per-image loop over a loaded file.
#pragma once

#include "cli/settings.h"
#include "load/load_state.h"
#include "pc98/screen.h"

#include <cstdio>

// Takes in a zrv or beta header at the cursor: 0, or -1 when none starts there.
int recognise_header(const Settings& settings, LoadState& state);
// Places the next headerless tile, 14 columns to the right of the last.
void place_next_tile(LoadState& state);
// Reads the open file whole, shows every picture in it and releases the buffer.
void load_picture_file(const Settings& settings, LoadState& state, ScreenDevice& s, FILE* file);
