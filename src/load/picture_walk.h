// The walk over a loaded file's pictures: header recognition, stray bytes and tile
// placement, with no settings, output, key waits or run end, so that any program can
// take a file's pictures one by one. The layout is in base/picture_format.h.
#pragma once

#include "base/picture.h"
#include "base/picture_input.h"
#include "decode/decoders.h"
#include "pc98/screen.h"

#include <cstdint>

// Per-file counters of the walk; all start at zero and only ever rise.
struct PictureWalk {
    int32_t pictures_done = 0;  // header pictures and tiles found, the current one included
    int32_t tiles_seen = 0;     // headerless tiles found
    int32_t stray_bytes = 0;    // bytes skipped between header pictures
};

// Takes in a zrv or beta header at the cursor into the picture: 0, or -1 when none starts
// there (the picture is then a raw tile). Pictures without a palette of their own get
// preset `preset_number` (0..6).
int recognise_header(PictureInput& input, Picture& picture, int16_t preset_number);

// Places the next headerless tile, 14 columns to the right of the last.
void place_next_tile(Picture& picture);

// Starts a file's walk: the tile placement begins anew, so that its first tile lies at
// column 0 of line 0. Called before the file is read, so that it holds after a failed read.
PictureWalk walk_start(Picture& picture);

// Moves to the next picture, skipping stray bytes: true with its kind, placement and
// palette in `picture` and its body at the cursor; false once the data is used up. The
// first call finds a picture even in an empty file.
bool walk_next_picture(PictureWalk& walk, PictureInput& input, Picture& picture, int16_t preset_number);

// Draws the current picture's body into the planes and moves the cursor past what it consumed.
DecodeResult walk_draw_picture(PictureInput& input, const Picture& picture, ScreenDevice& s);
