// Area-weighted scaling: output pixel i of n over a source of m pixels covers source
// positions i * m / n to (i + 1) * m / n; counted in units of 1 / n, source pixel k covers
// k * n to (k + 1) * n, and output pixel i covers i * m to (i + 1) * m.
#include "thumbnail_scale.h"

#include <algorithm>

namespace {

struct Share {
    int source;  // the source pixel
    int weight;  // how much of it the output pixel covers, in units of 1 / n
};

// For each of the n output pixels along a side of m source pixels, the source pixels it
// covers; each output pixel's weights add up to m.
std::vector<std::vector<Share>> shares(int m, int n) {
    std::vector<std::vector<Share>> out(n);
    for (int i = 0; i < n; ++i) {
        const int64_t from = int64_t{i} * m, to = int64_t{i + 1} * m;
        for (int k = static_cast<int>(from / n); k < m && int64_t{k} * n < to; ++k) {
            const int64_t overlap = std::min(to, int64_t{k + 1} * n) - std::max(from, int64_t{k} * n);
            if (overlap > 0) out[i].push_back({k, static_cast<int>(overlap)});
        }
    }
    return out;
}

}  // namespace

ThumbnailSize thumbnail_size(int width, int height, int size) {
    const int longer = std::max(width, height), side = std::min(size, longer);
    const auto across = [&](int length) {
        return std::max(1, static_cast<int>((int64_t{length} * side * 2 + longer) / (int64_t{longer} * 2)));
    };
    return {across(width), across(height)};
}

std::vector<uint8_t> scale_down(const IndexedImage& picture, ThumbnailSize to) {
    const auto columns = shares(picture.width, to.width), rows = shares(picture.height, to.height);
    const int64_t total = int64_t{picture.width} * picture.height;
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(to.width) * to.height * 3);
    for (const auto& row : rows)
        for (const auto& column : columns) {
            int64_t sum[3] = {};
            for (const Share& y : row)
                for (const Share& x : column) {
                    const uint8_t index = picture.pixels[static_cast<size_t>(y.source) * picture.width + x.source];
                    for (int c = 0; c < 3; ++c) sum[c] += int64_t{picture.colors[index][c]} * y.weight * x.weight;
                }
            for (int64_t channel : sum) rgb.push_back(static_cast<uint8_t>((channel + total / 2) / total));
        }
    return rgb;
}
