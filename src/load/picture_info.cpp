// The information lines of a picture: the type's text, then the width in pixels and the height.
#include "load/picture_info.h"

#include "base/texts.h"

#include <cstdint>
#include <cstdio>

namespace {

// The information text of a picture type.
const char* type_text(int16_t image_type) {
    switch (image_type) {
    case kImageZrv: return text_type_zrv;
    case kImageZrvPalette: return text_type_zrv_palette;
    case kImageBeta: return text_type_beta;
    default: return text_type_raw;
    }
}

}  // namespace

void picture_info_text(const Picture& picture, char (&out)[kPictureInfoSize]) {
    const int n = std::snprintf(out, sizeof out, "%s%s", text_type_label, type_text(picture.image_type));
    std::snprintf(out + n, sizeof out - static_cast<size_t>(n), text_size_fmt,
                  static_cast<int16_t>(picture.width * 8), picture.height);
}
