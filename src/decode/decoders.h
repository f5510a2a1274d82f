// Plane decoders: each turns one picture body at the read cursor into plane bytes,
// starting at the write position that the loader set.
#pragma once

#include "load/load_state.h"
#include "pc98/screen.h"

// ZRV column run-length body (picture types 1 and 2).
void zrv_decode_body(LoadState& state, ScreenDevice& s);
// Beta body: lines, byte columns, four plane bytes each.
void beta_copy_body(LoadState& state, ScreenDevice& s);
// Raw tile body: planes, lines, byte columns.
void raw_copy_body(LoadState& state, ScreenDevice& s);
