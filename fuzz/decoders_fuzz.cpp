// Every decoder on a fuzzed placement and body, on a screen that traps any change outside
// the planes and the palette registers.
//
// Input: byte 0 picks the decoder (ZRV, beta, raw); bytes 1..8 are x0, y0, width and
// height, signed 16-bit little-endian; the rest is the body, the loader's zeroed spare
// bytes behind it.
#include "base/picture_format.h"
#include "decode/decoders.h"
#include "fuzz/screen_trap.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The signed 16-bit little-endian field at p.
int16_t le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    std::vector<uint8_t> body(data + 9, data + size);
    body.resize(body.size() + kSpareBytes, 0);
    const PictureInput input{body.data(), body.data(), static_cast<int32_t>(size - 9)};
    const Picture picture{
        .image_type = static_cast<int16_t>(data[0] % 3 == 0 ? kImageZrv : data[0] % 3 == 1 ? kImageBeta : kImageRawTile),
        .x0 = le16(data + 1), .y0 = le16(data + 3), .width = le16(data + 5), .height = le16(data + 7), .palette = {}};

    ScreenDevice& screen = fresh_trapped_screen();
    const DecodeResult result = decode_body(picture, input, screen);
    check_trapped_screen(screen);
    // The decoders read within the data and the spare bytes behind it.
    if (result.consumed < 0 || static_cast<size_t>(result.consumed) > body.size()) std::abort();
    return 0;
}
