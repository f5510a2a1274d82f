// Decoder test support: a screen that holds an earlier picture, a body with the loader's
// zeroed spare bytes behind it, and a row runner that checks every plane byte, the bytes
// consumed, whether the picture came out whole and that nothing beside the planes changed.
#pragma once

#include "base/picture_format.h"
#include "decode/decoders.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// One byte expected in a plane; offsets are taken modulo 65,536.
struct Put {
    int plane;
    int offset;
    uint8_t byte;
};
using Puts = std::vector<Put>;

struct DecodeCase {
    std::string name;
    int16_t x0, y0, width, height;
    Bytes body;
    int32_t length;   // bytes of body that count as data; -1 for all of them
    int32_t consumed; // bytes the decoder must take
    Puts writes;      // the plane bytes the body sets; all others keep the earlier picture
    int16_t x, y, plane;  // where the walk ends, which tells whether the picture is complete
};

// A failing row is named by its name alone, not by its bytes.
inline void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Whether a decoder of the kind whose walk ends at (x, y, plane), with the data still
// there, has completed the picture: past its last byte column (ZRV), its last line (beta)
// or its last plane (raw tile).
inline bool walk_completes(const DecodeCase& c, int16_t image_type) {
    switch (image_type) {
    case kImageRawTile: return c.plane >= 4;
    case kImageBeta: return c.y >= static_cast<int16_t>(c.y0 + c.height);
    default: return c.x >= static_cast<int16_t>(c.x0 + c.width);
    }
}

// The earlier picture's byte at a plane offset: varied, so that wrong writes show.
inline uint8_t background(int plane, int offset) {
    return static_cast<uint8_t>(offset * 7 + (offset >> 8) * 3 + plane * 0x35 + 1);
}

// Bytes first, first + 1, ... (mod 256), n of them.
inline Bytes literals(int n, int first) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(first + i));
    return out;
}

// The pieces one after another.
inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
inline Puts join(std::initializer_list<Puts> parts) {
    Puts out;
    for (const Puts& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// count bytes down byte column x of a plane from line y: all `byte`, or counting up from
// it when rising is set.
inline Puts column(int plane, int x, int y, int count, uint8_t byte, bool rising = false) {
    Puts out;
    for (int i = 0; i < count; ++i)
        out.push_back({plane, (y + i) * kLineBytes + x, static_cast<uint8_t>(rising ? byte + i : byte)});
    return out;
}

class DecodeTest : public testing::Test {
protected:
    static constexpr uint8_t kCanary = 0xA5;
    static constexpr size_t kPlanesStart = offsetof(ScreenDevice, planes);
    static constexpr size_t kPlanesEnd = kPlanesStart + sizeof(ScreenDevice::planes);

    std::unique_ptr<ScreenDevice> screen = std::make_unique<ScreenDevice>();

    // Fills the planes with the earlier picture and every other byte of the record with the canary.
    void fill_screen() {
        auto* raw = reinterpret_cast<uint8_t*>(screen.get());
        std::memset(raw, kCanary, sizeof(ScreenDevice));
        for (int p = 0; p < kPlaneCount; ++p)
            for (int o = 0; o < kPlaneStorageBytes; ++o) screen->planes[p][o] = background(p, o);
    }

    // Checks every plane byte against the earlier picture with the writes laid over it.
    void expect_planes(const Puts& writes) {
        auto expected = std::make_unique<uint8_t[]>(sizeof(ScreenDevice::planes));
        for (int p = 0; p < kPlaneCount; ++p)
            for (int o = 0; o < kPlaneStorageBytes; ++o)
                expected[p * kPlaneStorageBytes + o] = background(p, o);
        for (const Put& w : writes) expected[w.plane * kPlaneStorageBytes + (w.offset & 0xFFFF)] = w.byte;
        int wrong = 0;
        for (int p = 0; p < kPlaneCount; ++p)
            for (int o = 0; o < kPlaneStorageBytes; ++o) {
                const uint8_t want = expected[p * kPlaneStorageBytes + o];
                if (screen->planes[p][o] != want && ++wrong <= 5)
                    ADD_FAILURE() << "plane " << p << " offset " << o << ": got "
                                  << int(screen->planes[p][o]) << ", want " << int(want);
            }
        EXPECT_EQ(wrong, 0) << "plane bytes wrong";
    }

    // Checks that nothing outside the planes was touched.
    void expect_canary() {
        const auto* raw = reinterpret_cast<const uint8_t*>(screen.get());
        for (size_t i = 0; i < sizeof(ScreenDevice); ++i)
            if (i < kPlanesStart || i >= kPlanesEnd) {
                ASSERT_EQ(raw[i], kCanary) << "record byte " << i << " changed";
            }
    }

    // Runs one case through the decoder of the picture kind over a fresh screen and checks
    // all it left.
    void run_case(const DecodeCase& c, int16_t image_type) {
        SCOPED_TRACE(c.name);
        fill_screen();
        const int32_t length = c.length < 0 ? static_cast<int32_t>(c.body.size()) : c.length;
        Bytes data(c.body.begin(), c.body.begin() + length);
        data.resize(data.size() + kSpareBytes, 0);
        const PictureInput input{data.data(), data.data(), length};
        const Picture picture{.image_type = image_type, .x0 = c.x0, .y0 = c.y0, .width = c.width, .height = c.height};

        const DecodeResult result = decode_body(picture, input, *screen);

        EXPECT_EQ(result.consumed, c.consumed) << "bytes consumed";
        EXPECT_EQ(result.complete, length - c.consumed >= 0 && walk_completes(c, image_type)) << "complete";
        expect_planes(c.writes);
        expect_canary();
    }
};

// A table of decoder rows, each row a test of its own: TEST_P(Suite, ...) runs
// run_case(GetParam(), kind), INSTANTIATE_TEST_SUITE_P(..., RowName()) names the rows.
class DecodeRows : public DecodeTest, public testing::WithParamInterface<DecodeCase> {};
