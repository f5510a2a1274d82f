// Whole-number pre-scale and linear filtering, computed directly from the source.
#include "scaler.h"

#include <algorithm>
#include <cmath>

namespace {

// A colour between p (weight 0) and q (weight 256), channel by channel.
uint32_t blend(uint32_t p, uint32_t q, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t rb = ((p & 0x00FF00FFu) * v + (q & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
    const uint32_t ag = ((p >> 8 & 0x00FF00FFu) * v + (q >> 8 & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

}  // namespace

AxisTaps axis_taps(int source, int output) {
    AxisTaps taps;
    taps.first.resize(output);
    taps.weight.resize(output);
    const int k = std::max(1, output / source);  // the whole-number pre-scale
    const int prescaled = source * k;
    for (int u = 0; u < output; ++u) {
        // The output pixel's centre in pre-scaled pixels, as linear filtering samples it.
        double p = (u + 0.5) * prescaled / output - 0.5;
        p = std::clamp(p, 0.0, static_cast<double>(prescaled - 1));
        const int i = static_cast<int>(std::floor(p));
        const int a = i / k;
        const int b = std::min(i + 1, prescaled - 1) / k;
        taps.first[u] = static_cast<uint16_t>(a);
        taps.weight[u] = b == a ? 0 : static_cast<uint16_t>(std::lround((p - i) * 256));
        if (taps.weight[u] == 256) taps.first[u] = static_cast<uint16_t>(b), taps.weight[u] = 0;
    }
    return taps;
}

OutputArea output_area(const AxisTaps& x, const AxisTaps& y, int x0, int y0, int x1, int y1) {
    // An output pixel shows source pixels first and, when it blends, first + 1.
    const auto span = [](const AxisTaps& taps, int lo, int hi, int& from, int& to) {
        const int n = static_cast<int>(taps.first.size());
        from = n, to = 0;
        for (int u = 0; u < n; ++u) {
            const int a = taps.first[u], b = a + (taps.weight[u] ? 1 : 0);
            if (b >= lo && a <= hi) from = std::min(from, u), to = u + 1;
        }
        if (from > to) from = to;
    };
    OutputArea area{};
    span(x, x0, x1, area.x0, area.x1);
    span(y, y0, y1, area.y0, area.y1);
    return area;
}

void scale_area(const uint32_t* source, int source_width, int source_height, const AxisTaps& x, const AxisTaps& y,
                const OutputArea& area, uint32_t* out, int out_pitch) {
    for (int v = area.y0; v < area.y1; ++v) {
        const uint32_t* row_a = source + static_cast<size_t>(y.first[v]) * source_width;
        const uint32_t* row_b = source + static_cast<size_t>(std::min<int>(y.first[v] + 1, source_height - 1)) * source_width;
        const uint32_t wy = y.weight[v];
        uint32_t* dst = out + static_cast<size_t>(v) * out_pitch;
        for (int u = area.x0; u < area.x1; ++u) {
            const int a = x.first[u];
            const int b = std::min(a + 1, source_width - 1);
            const uint32_t wx = x.weight[u];
            uint32_t top = wx ? blend(row_a[a], row_a[b], wx) : row_a[a];
            if (wy) top = blend(top, wx ? blend(row_b[a], row_b[b], wx) : row_b[a], wy);
            dst[u] = top;
        }
    }
}
