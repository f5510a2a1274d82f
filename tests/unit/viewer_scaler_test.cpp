// The viewer's scaler against the filter it stands for, computed pixel by pixel: each
// output pixel the linear blend of the whole-number pre-scaled source at its centre,
// across and then down. Whole scales, the stretch to 4:3, odd window sizes, and areas of
// the output drawn on their own over an older frame.
#include "scaler.h"

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 40;  // a small source, so every case is quick

// The blend of colours p and q by w / 256, channel by channel.
uint32_t mix(uint32_t p, uint32_t q, int w) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = p >> shift & 0xFF, b = q >> shift & 0xFF;
        out |= ((a * static_cast<uint32_t>(256 - w) + b * static_cast<uint32_t>(w)) >> 8) << shift;
    }
    return out;
}

// Where output pixel u of `output` samples `source` pixels: the first and the weight of the next.
void tap(int source, int output, int u, int& first, int& weight) {
    const int k = std::max(1, output / source);
    const double p = std::clamp((u + 0.5) * source * k / output - 0.5, 0.0, source * k - 1.0);
    const int i = static_cast<int>(std::floor(p));
    first = i / k;
    weight = std::min(i + 1, source * k - 1) / k == first ? 0 : static_cast<int>(std::lround((p - i) * 256));
    if (weight == 256) ++first, weight = 0;
}

std::vector<uint32_t> reference(const std::vector<uint8_t>& indices, const uint32_t* colours, int out_w, int out_h) {
    std::vector<uint32_t> out(static_cast<size_t>(out_w) * out_h);
    const auto at = [&](int x, int y) {
        return colours[indices[static_cast<size_t>(std::min(y, kHeight - 1)) * kWidth + std::min(x, kWidth - 1)]];
    };
    for (int v = 0; v < out_h; ++v) {
        int y, wy;
        tap(kHeight, out_h, v, y, wy);
        for (int u = 0; u < out_w; ++u) {
            int x, wx;
            tap(kWidth, out_w, u, x, wx);
            out[static_cast<size_t>(v) * out_w + u] = mix(mix(at(x, y), at(x + 1, y), wx), mix(at(x, y + 1), at(x + 1, y + 1), wx), wy);
        }
    }
    return out;
}

struct ScaleCase {
    const char* name;
    int out_width, out_height;
};

class ScalerMatchesTheFilter : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScalerMatchesTheFilter, WholeAndInAreas) {
    const ScaleCase& c = GetParam();
    std::mt19937 random(7);
    std::vector<uint8_t> indices(kWidth * kHeight);
    for (uint8_t& i : indices) i = static_cast<uint8_t>(random() % 24);
    uint32_t colours[256] = {};
    for (uint32_t& colour : colours) colour = 0xFF000000u | (random() & 0xFFFFFF);
    Scaler scaler;
    scaler_set_size(scaler, kWidth, kHeight, c.out_width, c.out_height);
    std::vector<uint32_t> out(static_cast<size_t>(c.out_width) * c.out_height, 0);
    scale_area(scaler, indices.data(), colours, output_area(scaler.x, scaler.y, 0, 0, kWidth - 1, kHeight - 1),
               out.data(), c.out_width);
    ASSERT_EQ(out, reference(indices, colours, c.out_width, c.out_height));
    // Changed rectangles drawn on their own: the output is as if drawn whole.
    for (int n = 0; n < 20; ++n) {
        const int x0 = static_cast<int>(random() % kWidth), y0 = static_cast<int>(random() % kHeight);
        const int x1 = x0 + static_cast<int>(random() % (kWidth - x0)), y1 = y0 + static_cast<int>(random() % (kHeight - y0));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) indices[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(random() % 24);
        scale_area(scaler, indices.data(), colours, output_area(scaler.x, scaler.y, x0, y0, x1, y1), out.data(),
                   c.out_width);
        ASSERT_EQ(out, reference(indices, colours, c.out_width, c.out_height)) << "area " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScalerMatchesTheFilter,
                         testing::Values(ScaleCase{"scale 1", kWidth, kHeight}, ScaleCase{"scale 2", 2 * kWidth, 2 * kHeight},
                                         ScaleCase{"scale 3", 3 * kWidth, 3 * kHeight},
                                         ScaleCase{"scale 6", 6 * kWidth, 6 * kHeight},
                                         ScaleCase{"4:3 at scale 1", kWidth, kHeight * 6 / 5},
                                         ScaleCase{"4:3 at scale 2", 2 * kWidth, kHeight * 12 / 5},
                                         ScaleCase{"an odd window", 151, 97}, ScaleCase{"smaller than the source", 50, 31}),
                         RowName());

}  // namespace
