// Dispatch of a picture's body to the decoder of its type.
#include "decode/decoders.h"

void decode_body(LoadState& state, ScreenDevice& s) {
    switch (state.image_type) {
    case kImageRawTile: raw_copy_body(state, s); break;
    case kImageBeta: beta_copy_body(state, s); break;
    default: zrv_decode_body(state, s); break;
    }
}
