// Plane decoders: each turns one picture body at the read cursor into plane bytes, from
// the picture's top left on. The formats are described in base/picture_format.h.
#pragma once

#include "base/picture.h"
#include "base/picture_input.h"
#include "pc98/screen.h"

#include <cstdint>

// What a decoder did with a body.
struct DecodeResult {
    int32_t consumed;  // bytes taken from the input, some past its end when the data ran out
    bool complete;     // the data held the picture's whole header and body
};

// Decodes the body of the picture at the input's cursor into the planes, with the decoder
// of its image_type, and says how far it read; the input itself is left as it is. Each
// decoder stops when its walk has passed the picture's last byte column (ZRV), last line
// (beta) or last plane (raw tile), or when the data runs out first; the picture is then
// drawn as far as the data goes. A header or a command cut off by the data's end leaves
// bytes_left below zero, and the picture incomplete.
DecodeResult decode_body(const Picture& picture, const PictureInput& input, ScreenDevice& s);

// The decoders themselves, by kind.
DecodeResult zrv_decode_body(const Picture& picture, const PictureInput& input, ScreenDevice& s);
DecodeResult beta_copy_body(const Picture& picture, const PictureInput& input, ScreenDevice& s);
DecodeResult raw_copy_body(const Picture& picture, const PictureInput& input, ScreenDevice& s);
