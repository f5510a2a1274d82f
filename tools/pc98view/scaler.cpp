// Whole-number pre-scale and linear filtering, computed directly from the source.
#include "scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// A colour between p (weight 0) and q (weight 256), channel by channel.
uint32_t blend(uint32_t p, uint32_t q, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t rb = ((p & 0x00FF00FFu) * v + (q & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
    const uint32_t ag = ((p >> 8 & 0x00FF00FFu) * v + (q >> 8 & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// Output row = rows a and b blended by w / 256, byte by byte (the same sums as blend()).
void blend_rows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int pixels) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    auto* po = reinterpret_cast<uint8_t*>(out);
    const uint16_t wb = static_cast<uint16_t>(w), wa = static_cast<uint16_t>(256 - w);
    const int bytes = pixels * 4;
    for (int i = 0; i < bytes; ++i) po[i] = static_cast<uint8_t>((pa[i] * wa + pb[i] * wb) >> 8);
}

// A source row's pixels in colour on the output columns u0..u1 - 1, each repeated K times.
template <int K>
void repeat_across(const uint8_t* from, const uint32_t* colours, int u0, int u1, uint32_t* to) {
    int u = u0;
    for (; u < u1 && u % K; ++u) to[u] = colours[from[u / K]];
    for (int x = u / K; u + K <= u1; u += K, ++x) {
        const uint32_t colour = colours[from[x]];
        for (int j = 0; j < K; ++j) to[u + j] = colour;
    }
    for (; u < u1; ++u) to[u] = colours[from[u / K]];
}

// The same for a repeat known only when running.
void repeat_across(int k, const uint8_t* from, const uint32_t* colours, int u0, int u1, uint32_t* to) {
    for (int u = u0; u < u1; ++u) to[u] = colours[from[u / k]];
}

// Source row `row` scaled across on the output columns u0..u1 - 1, into `to` (the output
// row's column 0).
void scale_row_across(Scaler& scaler, const uint8_t* indices, const uint32_t* colours, int row, int u0, int u1,
                      uint32_t* to) {
    const int width = scaler.source_width;
    const uint8_t* from = indices + static_cast<size_t>(row) * static_cast<size_t>(width);
    switch (scaler.x.repeat) {  // each source pixel looked up once and repeated
    case 0: break;
    case 1: return repeat_across<1>(from, colours, u0, u1, to);
    case 2: return repeat_across<2>(from, colours, u0, u1, to);
    case 3: return repeat_across<3>(from, colours, u0, u1, to);
    case 4: return repeat_across<4>(from, colours, u0, u1, to);
    default: return repeat_across(scaler.x.repeat, from, colours, u0, u1, to);
    }
    uint32_t* line = scaler.line.data();
    for (int x = 0; x < width; ++x) line[x] = colours[from[x]];
    line[width] = line[width - 1];
    const uint16_t* first = scaler.x.first.data();
    for (int u = u0; u < u1; ++u) to[u] = line[first[u]];
    // Then the few pixels at the seams that blend two.
    const std::vector<uint16_t>& blended = scaler.x.blended;
    for (auto u = std::lower_bound(blended.begin(), blended.end(), u0); u != blended.end() && *u < u1; ++u)
        to[*u] = blend(line[first[*u]], line[first[*u] + 1], scaler.x.weight[*u]);
}

// Source row `row` scaled across on the columns u0..u1 - 1, kept for the blended rows.
const uint32_t* across(Scaler& scaler, const uint8_t* indices, const uint32_t* colours, int row, int u0, int u1) {
    const int slot = row & 1;  // a row and the one below it, which a blend takes together, never share a slot
    if (scaler.across_row[slot] == row) return scaler.across[slot].data();
    scale_row_across(scaler, indices, colours, row, u0, u1, scaler.across[slot].data());
    scaler.across_row[slot] = row;
    return scaler.across[slot].data();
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
        if (taps.weight[u]) taps.blended.push_back(static_cast<uint16_t>(u));
    }
    if (output == prescaled) taps.repeat = k;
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

void scaler_set_size(Scaler& scaler, int source_width, int source_height, int out_width, int out_height) {
    scaler.source_width = source_width;
    scaler.source_height = source_height;
    scaler.out_width = out_width;
    scaler.x = axis_taps(source_width, out_width);
    scaler.y = axis_taps(source_height, out_height);
    scaler.line.assign(static_cast<size_t>(source_width) + 1, 0);
    for (std::vector<uint32_t>& row : scaler.across) row.assign(static_cast<size_t>(out_width), 0);
}

void scale_area(Scaler& scaler, const uint8_t* indices, const uint32_t* colours, const OutputArea& area,
                uint32_t* out, int out_pitch) {
    if (area.y0 >= area.y1 || area.x0 >= area.x1) return;
    scaler.across_row[0] = scaler.across_row[1] = -1;  // the rows kept are of an earlier frame
    const uint16_t* first = scaler.y.first.data();
    const uint16_t* weight = scaler.y.weight.data();
    const int last_row = scaler.source_height - 1;
    const size_t bytes = static_cast<size_t>(area.x1 - area.x0) * sizeof(uint32_t);
    for (int v = area.y0; v < area.y1; ++v) {
        uint32_t* to = out + static_cast<ptrdiff_t>(v) * out_pitch;
        if (weight[v]) {
            const uint32_t* a = across(scaler, indices, colours, first[v], area.x0, area.x1);
            const uint32_t* b = across(scaler, indices, colours, std::min(first[v] + 1, last_row), area.x0, area.x1);
            blend_rows(a + area.x0, b + area.x0, weight[v], to + area.x0, area.x1 - area.x0);
        } else if (v > area.y0 && first[v - 1] == first[v] && !weight[v - 1]) {
            std::memcpy(to + area.x0, to - out_pitch + area.x0, bytes);  // the row above shows the same
        } else {
            scale_row_across(scaler, indices, colours, first[v], area.x0, area.x1, to);
        }
    }
}
