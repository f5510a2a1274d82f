// Dispatch of a picture's body to the decoder of its kind: the one place that does it.
#include "decode/decoders.h"

DecodeResult decode_body(const Picture& picture, const PictureInput& input, ScreenDevice& s) {
    switch (picture.image_type) {
    case kImageRawTile: return raw_copy_body(picture, input, s);
    case kImageBeta: return beta_copy_body(picture, input, s);
    default: return zrv_decode_body(picture, input, s);
    }
}
