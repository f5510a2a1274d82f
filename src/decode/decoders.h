// Plane decoders: each turns one picture body at the read cursor into plane bytes,
// starting at the write position that the loader set. The formats are described in
// base/picture_format.h.
#pragma once

#include "base/load_state.h"
#include "pc98/screen.h"

// ZRV column run-length body (picture types 1 and 2).
void zrv_decode_body(LoadState& state, ScreenDevice& s);
// Beta body: lines, byte columns, four plane bytes each.
void beta_copy_body(LoadState& state, ScreenDevice& s);
// Raw tile body: planes, lines, byte columns.
void raw_copy_body(LoadState& state, ScreenDevice& s);

// The body of the current picture, by its image_type, with its decoder.
void decode_body(LoadState& state, ScreenDevice& s);

// After decode_body: true when the data held the current picture's whole header and
// body, false when it ran out first (the picture is drawn as far as the data goes).
bool body_complete(const LoadState& state);
