// The decoders against byte-by-byte models of their walks, over random bodies and
// placements: stretches that end at column, line and data ends, heights and widths of 0
// or less, offsets that wrap, cut-short data; and raw tiles where the tile rule and the
// 16-bit ranges put them, ZRV columns taller than the 16-bit offsets' period, and beta
// pictures as wide as the screen, copied through all their lines at once.
#include "support/decode_cases.h"
#include "support/picture_bytes.h"

#include <functional>
#include <random>

namespace {

// The byte-by-byte walk of a model decoder: the data, the placement and the position.
struct ModelWalk {
    PictureInput in;
    int16_t x0, y0, width, height;
    int16_t x, y, plane;
    uint16_t plane_offset;
};

ModelWalk model_start(const Picture& p, const PictureInput& input) {
    return {input, p.x0, p.y0, p.width, p.height, p.x0, p.y0, 0, static_cast<uint16_t>(p.y0 * 80 + p.x0)};
}

// What the model did: bytes read, and the picture complete with the data still there.
DecodeResult model_result(const ModelWalk& st, const PictureInput& input, bool at_end) {
    return {input.bytes_left - st.in.bytes_left, at_end && st.in.bytes_left >= 0};
}

// One ZRV put and step, a byte at a time.
void model_put(ModelWalk& st, ScreenDevice& s, uint8_t byte) {
    plane_write_byte(s, st.plane, st.plane_offset, byte);
    st.plane_offset = static_cast<uint16_t>(st.plane_offset + 80);
    if (++st.y >= static_cast<int16_t>(st.y0 + st.height)) {
        st.y = st.y0;
        if (++st.plane > 3) st.plane = 0, ++st.x;
        st.plane_offset = static_cast<uint16_t>(st.y * 80 + st.x);
    }
}

DecodeResult model_zrv(const Picture& p, const PictureInput& input, ScreenDevice& s) {
    ModelWalk st = model_start(p, input);
    while (st.in.bytes_left > 0 && st.x < static_cast<int16_t>(st.x0 + st.width)) {
        const uint8_t command = fetch_byte(st.in);
        int count = command & 15;
        if (count == 0 && (count = fetch_byte(st.in)) == 1) count = 256 + fetch_byte(st.in);
        const int op = command >> 4;
        if (op == 0) {
            const uint8_t fill = fetch_byte(st.in);
            for (int i = 0; i < count; ++i) model_put(st, s, fill);
        } else if (op == 1) {
            for (int i = 0; i < count; ++i) model_put(st, s, fetch_byte(st.in));
        } else if (op >= 3 && op <= 7) {
            for (int i = 0; i < count; ++i) model_put(st, s, kPairBytes[op - 3][0]), model_put(st, s, kPairBytes[op - 3][1]);
        } else if (op >= 8 && op <= 13) {
            for (int i = 0; i < count; ++i) {
                const int kind = (op - 8) % 3;
                const int16_t from = kind == 0 ? 0 : kind == 1 ? 1 : st.plane > 0 ? st.plane - 1 : 0;
                const uint8_t b = plane_read_byte(s, from, st.plane_offset);
                model_put(st, s, op >= 11 ? static_cast<uint8_t>(~b) : b);
            }
        } else if (op == 15) {
            const int rows = static_cast<int16_t>(st.y0 + st.height) - st.y;
            for (int i = 0; i < rows; ++i) model_put(st, s, 0xFF);
        }
    }
    return model_result(st, input, st.x >= static_cast<int16_t>(st.x0 + st.width));
}

DecodeResult model_beta(const Picture& p, const PictureInput& input, ScreenDevice& s) {
    ModelWalk st = model_start(p, input);
    while (st.in.bytes_left > 0 && st.y < static_cast<int16_t>(st.y0 + st.height)) {
        plane_write_byte(s, st.plane, st.plane_offset, fetch_byte(st.in));
        if (++st.plane > 3) {
            st.plane = 0, ++st.plane_offset;
            if (++st.x >= static_cast<int16_t>(st.x0 + st.width))
                st.x = st.x0, ++st.y, st.plane_offset = static_cast<uint16_t>(st.y * 80 + st.x);
        }
    }
    return model_result(st, input, st.y >= static_cast<int16_t>(st.y0 + st.height));
}

DecodeResult model_raw(const Picture& p, const PictureInput& input, ScreenDevice& s) {
    ModelWalk st = model_start(p, input);
    while (st.in.bytes_left > 0 && st.plane <= 3) {
        plane_write_byte(s, st.plane, st.plane_offset, fetch_byte(st.in));
        ++st.plane_offset;
        if (++st.x >= static_cast<int16_t>(st.x0 + st.width)) {
            st.x = st.x0;
            if (++st.y >= static_cast<int16_t>(st.y0 + st.height)) ++st.plane, st.y = st.y0;
            st.plane_offset = static_cast<uint16_t>(st.y * 80 + st.x);
        }
    }
    return model_result(st, input, st.plane > 3);
}

using Decoder = DecodeResult (*)(const Picture&, const PictureInput&, ScreenDevice&);

// The pictures a comparison draws: any small shape (with or without a ZRV command
// stream), raw tiles, or tall columns that pass the 4,096-line period of the 16-bit
// offsets, with many ZRV F commands that fill to the foot, or pictures 80 columns wide.
enum class Shapes { small, small_zrv, tiles, tall_zrv, screen_wide };

struct Shape {
    int16_t x0, y0, width, height;
    size_t body_bytes;
};

// A random picture's placement, size and body length.
Shape pick_shape(Shapes shapes, const std::function<int(int, int)>& pick) {
    if (shapes == Shapes::tiles) {
        // Columns of the tile rule or any, rows 128 lines apart (wrapping at 16 bits),
        // lines that cross offset 65,535, and ends of the signed 16-bit ranges.
        const int place = pick(0, 4);
        const int16_t x0 = static_cast<int16_t>(place == 4 ? pick(32700, 32767) : pick(0, 3) > 0 ? 14 * pick(0, 5)
                                                                                               : pick(-200, 200));
        const int16_t y0 = static_cast<int16_t>(place == 0   ? 128 * pick(-300, 300)
                                                : place == 1 ? pick(810, 819)
                                                : place == 2 ? pick(32600, 32767)
                                                             : pick(-900, 900));
        const int16_t width = static_cast<int16_t>(pick(0, 4) > 0 ? 14 : pick(-1, 20));
        const int16_t height = static_cast<int16_t>(pick(0, 4) > 0 ? 128 : pick(-1, 300));
        const size_t tile = static_cast<size_t>(width > 0 ? width : 1) * (height > 0 ? height : 1) * 4;
        const size_t body = pick(0, 2) > 0 ? tile : static_cast<size_t>(pick(0, static_cast<int>(tile) + 100));
        return {x0, y0, width, height, body};
    }
    if (shapes == Shapes::screen_wide) {
        // Anywhere, on lines that wrap past 65,535, and where x0 + 80 passes 32,767; cut
        // short or whole, so that stretches end inside a line, at a line's end and at the
        // picture's.
        const int place = pick(0, 3);
        const int16_t x0 = static_cast<int16_t>(place == 3 ? pick(32680, 32767) : pick(-100, 100));
        const int16_t y0 = static_cast<int16_t>(place == 1   ? pick(800, 819)
                                                : place == 2 ? pick(-900, 900)
                                                             : pick(0, 399));
        const int16_t height = static_cast<int16_t>(pick(0, 9) == 0 ? pick(-2, 0) : pick(1, 1000));
        const int whole = 80 * 4 * (height > 0 ? height : 0);
        const size_t body = static_cast<size_t>(pick(0, 1) ? whole + pick(0, 8) : pick(0, whole + 8));
        return {x0, y0, 80, height, body};
    }
    if (shapes == Shapes::tall_zrv) {
        const int heights[] = {4095, 4096, 4097, 8192, 8193, pick(4098, 20000), 32767};
        return {static_cast<int16_t>(pick(-200, 200)), static_cast<int16_t>(pick(-900, 900)),
                static_cast<int16_t>(pick(1, 3)), static_cast<int16_t>(heights[pick(0, 6)]),
                static_cast<size_t>(pick(0, 80))};
    }
    const int place = pick(0, 3);  // on screen, anywhere, or on a line that wraps past 65,535
    const int16_t x0 = static_cast<int16_t>(place == 1 ? pick(-200, 200) : place == 2 ? pick(74, 79) : pick(0, 79));
    const int16_t y0 = static_cast<int16_t>(place == 1 ? pick(-900, 900) : place == 2 ? 818 + pick(0, 1) * -819
                                                                                     : pick(0, 399));
    const int16_t width = static_cast<int16_t>(pick(-2, 6));
    const int16_t height = static_cast<int16_t>(pick(0, 4) == 0 ? pick(-3, 1) : pick(1, 900));
    return {x0, y0, width, height, static_cast<size_t>(pick(0, 3000))};
}

// Runs decoder and model over the same random picture and compares all they leave.
void compare(Decoder decoder, Decoder model, Shapes shapes) {
    std::mt19937 random(20240601);
    const std::function<int(int, int)> pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    auto a = std::make_unique<ScreenDevice>();
    auto b = std::make_unique<ScreenDevice>();
    for (int trial = 0; trial < 400; ++trial) {
        const auto [x0, y0, width, height, body_bytes] = pick_shape(shapes, pick);
        Bytes body(body_bytes);
        for (uint8_t& byte : body) byte = static_cast<uint8_t>(pick(0, 255));
        if (shapes == Shapes::small_zrv || shapes == Shapes::tall_zrv)  // mostly short counts: many commands
            for (size_t i = 0; i < body.size(); i += pick(1, 6)) body[i] = static_cast<uint8_t>(pick(0, 15) << 4 | pick(0, 15));
        if (shapes == Shapes::tall_zrv)  // one command in three fills to the foot
            for (size_t i = 0; i < body.size(); i += pick(1, 6))
                if (pick(0, 2) == 0) body[i] = 0xF0;
        body.resize(body.size() + kSpareBytes, 0);
        const int32_t length = static_cast<int32_t>(body.size()) - kSpareBytes;

        const PictureInput input{body.data(), body.data(), length};
        const Picture picture{.image_type = kImageZrv, .x0 = x0, .y0 = y0, .width = width, .height = height};
        for (int p = 0; p < kPlaneCount; ++p)
            for (int o = 0; o < kPlaneStorageBytes; ++o) a->planes[p][o] = b->planes[p][o] = background(p, o);

        const DecodeResult got = decoder(picture, input, *a);
        const DecodeResult want = model(picture, input, *b);
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_EQ(got.consumed, want.consumed);
        ASSERT_EQ(got.complete, want.complete);
        ASSERT_EQ(0, std::memcmp(a->planes, b->planes, sizeof(a->planes)));
    }
}

TEST(DecodeReferenceTest, ZrvMatchesByteWalk) { compare(zrv_decode_body, model_zrv, Shapes::small_zrv); }
TEST(DecodeReferenceTest, ZrvMatchesByteWalkInColumnsPastTheOffsetPeriod) {
    compare(zrv_decode_body, model_zrv, Shapes::tall_zrv);
}
TEST(DecodeReferenceTest, BetaMatchesByteWalk) { compare(beta_copy_body, model_beta, Shapes::small); }
TEST(DecodeReferenceTest, ScreenWideBetaMatchesByteWalk) { compare(beta_copy_body, model_beta, Shapes::screen_wide); }
TEST(DecodeReferenceTest, RawMatchesByteWalk) { compare(raw_copy_body, model_raw, Shapes::small); }
TEST(DecodeReferenceTest, RawTilesMatchByteWalk) { compare(raw_copy_body, model_raw, Shapes::tiles); }

}  // namespace
