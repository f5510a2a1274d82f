// The MAG reader on fuzzed files. A file it takes decodes into exactly its width x height
// pixels (the buffer is no larger, so that ASan sees any write past it), each a colour
// index 0..15; a small picture written again by the encoder reads back the same.
//
// Input: a MAG file.
#include "mag/mag_decoder.h"
#include "mag_encoder/mag_encode.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t{1} << 20)) return 0;
    const int32_t length = static_cast<int32_t>(size);
    MagPicture picture;
    if (mag_read_header(data, length, picture)) return 0;
    if (picture.width % 8 != 0 || picture.width <= 0 || picture.height <= 0) std::abort();
    std::vector<uint8_t> pixels(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    if (mag_decode_pixels(data, length, picture, pixels.data())) return 0;
    for (uint8_t p : pixels)
        if (p > 15) std::abort();
    if (pixels.size() > 4096) return 0;  // the encoder's search is slow on large pictures

    IndexedImage image;
    image.width = picture.width, image.height = picture.height, image.pixels = pixels;
    for (int n = 0; n < 16; ++n)
        image.colors.push_back({picture.palette.rgb[3 * n], picture.palette.rgb[3 * n + 1], picture.palette.rgb[3 * n + 2]});
    const std::vector<uint8_t> again = mag_encode(image, picture.x, picture.y, MagFlagSearch::first_match);
    MagPicture reread;
    if (again.empty() || mag_read_header(again.data(), static_cast<int32_t>(again.size()), reread)) std::abort();
    std::vector<uint8_t> back(pixels.size());
    if (mag_decode_pixels(again.data(), static_cast<int32_t>(again.size()), reread, back.data()) || back != pixels)
        std::abort();
    return 0;
}
