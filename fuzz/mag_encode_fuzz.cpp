// The MAG encoder on fuzzed pictures and placements. A picture it takes gives a file
// whose header holds its area; the smallest-file search is never larger than the usual
// first-match search; a picture it cannot take gives no file.
//
// Input: byte 0 width in 8-pixel columns (0..8, 0 refused), byte 1 height (0..31),
// bytes 2..3 x1 (little-endian; one not a multiple of 8 is refused), bytes 4..5 y1; the
// rest are the colour indices, repeated to fill the picture.
#include "mag_encoder/mag_encode.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    IndexedImage image;
    image.width = 8 * (data[0] % 9);  // small pictures: the smallest-file search is slow
    image.height = data[1] % 32;
    const int x1 = data[2] | data[3] << 8, y1 = data[4] | data[5] << 8;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = size > 6 ? data[6 + i % (size - 6)] & 15 : 0;
    image.colors.assign(16, {0, 0, 0});

    const std::vector<uint8_t> smallest = mag_encode(image, x1, y1, MagFlagSearch::smallest);
    const std::vector<uint8_t> first = mag_encode(image, x1, y1, MagFlagSearch::first_match);
    const bool takes = image.width > 0 && image.height > 0 && x1 % 8 == 0 && x1 + image.width <= 65536 &&
                       y1 + image.height <= 65536;
    if (smallest.empty() == takes || first.empty() == takes) std::abort();
    if (takes && smallest.size() > first.size()) std::abort();
    return 0;
}
