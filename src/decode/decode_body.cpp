// Dispatch of a picture's body to the decoder of its type, and the test for a whole body.
#include "decode/decoders.h"

void decode_body(LoadState& state, ScreenDevice& s) {
    switch (state.image_type) {
    case kImageRawTile: raw_copy_body(state, s); break;
    case kImageBeta: beta_copy_body(state, s); break;
    default: zrv_decode_body(state, s); break;
    }
}

// Each decoder stops when its walk passes the picture's last byte column (ZRV), its last
// line (beta) or its last plane (raw tile), unless the data ends first; a header or a
// command cut off by the data's end takes bytes_left below zero.
bool body_complete(const LoadState& state) {
    if (state.bytes_left < 0) return false;
    switch (state.image_type) {
    case kImageRawTile: return state.plane > 3;
    case kImageBeta: return state.y >= static_cast<int16_t>(state.y0 + state.height);
    default: return state.x >= static_cast<int16_t>(state.x0 + state.width);
    }
}
