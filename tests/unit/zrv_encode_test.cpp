// The ZRV encoder: shortest bodies against an exhaustive search over every command
// stream, each decoded back by the loader's decoder.
#include "decode/decoders.h"
#include "base/picture_format.h"
#include "support/picture_bytes.h"
#include "support/row_name.h"
#include "encode/zrv_encode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Bytes of a count form; 0 when the count cannot be written.
int count_bytes(int count) { return count <= 0 ? 0 : count <= 15 ? 1 : count <= 255 ? 2 : count <= 511 ? 3 : 0; }

// True when command `command` with count `count` at walk position i writes exactly the
// target's next bytes without reading a plane this picture has not written, and stays
// inside the picture. Written straight from the command table, independently of the encoder.
bool command_fits(const std::vector<uint8_t>& t, int h, int i, int command, int count, int& written) {
    const int n = static_cast<int>(t.size());
    if (command == 0xF) written = h - i % h;
    else if (command >= 3 && command <= 7) written = 2 * count;
    else written = count;
    if (written <= 0 || i + written > n) return false;
    for (int j = i; j < i + written; ++j) {
        const int plane = j / h % 4;
        uint8_t want = 0;
        switch (command) {
        case 0x0: want = t[i]; break;
        case 0x1: want = t[j]; break;
        case 0xF: want = 0xFF; break;
        case 0x3: case 0x4: case 0x5: case 0x6: case 0x7: want = kPairBytes[command - 3][(j - i) & 1]; break;
        default: {
            const int source = command == 0x8 || command == 0xB ? 0 : command == 0x9 || command == 0xC ? 1 : plane - 1;
            if (source < 0 || source >= plane) return false;  // not written yet in this column
            want = t[j - (plane - source) * h];
            if (command >= 0xB) want = static_cast<uint8_t>(~want);
        }
        }
        if (t[j] != want) return false;
    }
    return true;
}

// The fewest bytes of any command stream for the walk: every command, every count.
int shortest_by_search(const std::vector<uint8_t>& t, int h) {
    const int n = static_cast<int>(t.size());
    std::vector<int> best(n + 1, INT_MAX);
    best[n] = 0;
    for (int i = n - 1; i >= 0; --i) {
        for (int command = 0; command < 16; ++command) {
            if (command == 2 || command == 0xE) continue;  // they write nothing
            for (int count = 1; count <= 511; ++count) {
                int written = 0;
                // What fails for one count fails for every longer one (the first bytes agree).
                if (!command_fits(t, h, i, command, count, written)) break;
                const int cost = (command == 0xF ? 1 : count_bytes(count)) + (command == 0 ? 1 : command == 1 ? count : 0);
                if (best[i + written] != INT_MAX) best[i] = std::min(best[i], cost + best[i + written]);
                if (command == 0xF) break;
            }
        }
    }
    return best[0];
}

// The walk the project's decoder makes of the body, on a screen full of a pattern; empty
// when the body leaves bytes over or runs short.
std::vector<uint8_t> decode_walk(const std::vector<uint8_t>& body, int width, int height) {
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < kPlaneStorageBytes; ++o) s->planes[p][o] = static_cast<uint8_t>(o * 13 + p * 7);
    std::vector<uint8_t> buffer(body);
    buffer.resize(body.size() + kSpareBytes);
    const PictureInput input{buffer.data(), buffer.data(), static_cast<int32_t>(body.size())};
    const Picture picture{.image_type = kImageZrv, .x0 = 7, .y0 = 3, .width = static_cast<int16_t>(width),
                          .height = static_cast<int16_t>(height)};
    const DecodeResult decoded = zrv_decode_body(picture, input, *s);
    if (decoded.consumed != input.bytes_left || !decoded.complete) return {};
    const uint8_t* const planes[4] = {s->planes[0], s->planes[1], s->planes[2], s->planes[3]};
    return zrv_walk_bytes(planes, picture.x0, picture.y0, width, height);
}

// Random walks over a few byte values, with runs of a given mean length.
std::vector<uint8_t> random_walk(std::mt19937& rng, size_t n, int mean_run, const std::vector<uint8_t>& alphabet) {
    std::vector<uint8_t> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = (i > 0 && rng() % mean_run != 0) ? t[i - 1] : alphabet[rng() % alphabet.size()];
    return t;
}

struct SearchCase {
    const char* name;
    int width, height, trials, mean_run;
    std::vector<uint8_t> alphabet;
};

class EncoderSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(EncoderSearch, LengthEqualsExhaustiveSearchAndDecodesBack) {
    const SearchCase& c = GetParam();
    std::mt19937 rng(12345);
    for (int trial = 0; trial < c.trials; ++trial) {
        std::vector<uint8_t> t = random_walk(rng, static_cast<size_t>(c.width) * 4 * c.height, c.mean_run, c.alphabet);
        if (trial % 3 == 1) {  // make later planes copies or complements of earlier ones
            for (size_t j = 0; j < t.size(); ++j) {
                const size_t plane = j / c.height % 4;
                if (plane > 0 && rng() % 2) t[j] = static_cast<uint8_t>(t[j - c.height] ^ (trial % 2 ? 0xFF : 0));
            }
        }
        const std::vector<uint8_t> body = zrv_encode_body(t, c.height);
        ASSERT_EQ(static_cast<int>(body.size()), shortest_by_search(t, c.height)) << c.name << " trial " << trial;
        ASSERT_EQ(decode_walk(body, c.width, c.height), t) << c.name << " trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderSearch,
    ::testing::Values(
        SearchCase{.name = "one line", .width = 1, .height = 1, .trials = 400, .mean_run = 2,
                   .alphabet = {0x00, 0xFF, 0x55, 0xAA}},
        SearchCase{.name = "two lines", .width = 1, .height = 2, .trials = 400, .mean_run = 2,
                   .alphabet = {0x00, 0xFF, 0x55, 0xAA}},
        SearchCase{.name = "three lines", .width = 1, .height = 3, .trials = 400, .mean_run = 3,
                   .alphabet = {0x00, 0xFF, 0x55, 0xAA, 0x12}},
        SearchCase{.name = "runs of 16 to 511", .width = 3, .height = 180, .trials = 6, .mean_run = 200,
                   .alphabet = {0x00, 0xFF, 0x55, 0xAA}},
        SearchCase{.name = "short runs, many columns", .width = 6, .height = 30, .trials = 12, .mean_run = 4,
                   .alphabet = {0x00, 0xFF, 0x55, 0xAA, 0x01}}),
    RowName());

// Forbidden copies: plane 0 has nothing to copy from, so a column whose plane 0 equals
// the previous column's plane 3 must not use a copy across the column boundary.
TEST(Encoder, NeverCopiesFromAPlaneNotYetWritten) {
    const int h = 4;
    std::vector<uint8_t> t(2 * 4 * h, 0x3C);  // every plane alike: copies everywhere but plane 0
    const std::vector<uint8_t> body = zrv_encode_body(t, h);
    EXPECT_EQ(decode_walk(body, 2, h), t);
    EXPECT_EQ(static_cast<int>(body.size()), shortest_by_search(t, h));
}

}  // namespace
