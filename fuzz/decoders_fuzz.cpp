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
    LoadState state;
    state.buffer = body.data();
    state.cursor = body.data();
    state.bytes_left = static_cast<int32_t>(size - 9);
    state.x0 = state.x = le16(data + 1);
    state.y0 = state.y = le16(data + 3);
    state.width = le16(data + 5);
    state.height = le16(data + 7);
    state.plane_offset = static_cast<uint16_t>(state.y * kLineBytes + state.x);
    state.image_type = static_cast<int16_t>(data[0] % 3 == 0 ? kImageZrv : data[0] % 3 == 1 ? kImageBeta : kImageRawTile);

    ScreenDevice& screen = fresh_trapped_screen();
    decode_body(state, screen);
    check_trapped_screen(screen);
    // The decoders read within the data and the spare bytes behind it.
    if (state.cursor < body.data() || state.cursor > body.data() + body.size()) std::abort();
    state.buffer = nullptr;
    return 0;
}
