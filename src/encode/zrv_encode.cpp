// Optimal ZRV body encoder: a shortest-path parse over the walk positions.
//
// best[i] is the fewest bytes that produce walk bytes i..n-1. Every command's valid
// run lengths from i form an interval 1..M (each position either fits the command or
// not), and its cost depends on the length only through the count form (1..15, 16..255,
// 256..511). So per command and form the best continuation is a range minimum of best[]
// over i+lo..i+hi, answered in O(1) from sparse tables built as best[] fills in from the
// end. The parse is therefore exact: no shorter stream exists for the command set.
#include "encode/zrv_encode.h"

#include "base/picture_format.h"
#include "pc98/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>

namespace {

constexpr int kLevels = 10;  // ranges of up to 512 entries

// The count forms by the counts they hold and the bytes they take with the command byte.
struct CountForm {
    int lo, hi, bytes;
};
constexpr std::array<CountForm, 3> kForms = {{{1, 15, 1}, {16, 255, 2}, {256, kZrvMaxCount, 3}}};

constexpr int kPairCount = std::size(kZrvPairs);
constexpr int kCopyCount = std::size(kZrvCopies);

// Range-minimum over one key array with a fixed stride, filled from the end.
struct RangeMin {
    const std::vector<int32_t>* key;
    int stride;
    std::array<std::vector<int32_t>, kLevels> at;  // at[k][j]: argmin of 2^k entries from j
};

// Makes an empty table for positions 0..n.
RangeMin range_min_make(const std::vector<int32_t>& key, int stride, size_t n) {
    RangeMin r{&key, stride, {}};
    for (auto& level : r.at) level.resize(n + 1);
    return r;
}

// The index with the smaller key (the lower one on a tie).
int32_t pick(const RangeMin& r, int32_t a, int32_t b) {
    return (*r.key)[b] < (*r.key)[a] ? b : a;
}

// Enters position j once its key is final; all positions above j are already in.
void range_min_add(RangeMin& r, int32_t j, int32_t n) {
    r.at[0][j] = j;
    for (int k = 1; k < kLevels; ++k) {
        int32_t half = r.stride << (k - 1);
        if (j + 2 * half - r.stride > n) break;
        r.at[k][j] = pick(r, r.at[k - 1][j], r.at[k - 1][j + half]);
    }
}

// The argmin over l, l + stride, ..., r.
int32_t range_min_query(const RangeMin& r, int32_t l, int32_t hi) {
    int count = (hi - l) / r.stride + 1;
    int k = std::bit_width(static_cast<unsigned>(count)) - 1;
    return pick(r, r.at[k][l], r.at[k][hi - (r.stride << k) + r.stride]);
}

}  // namespace

void zrv_put_command(std::vector<uint8_t>& out, uint8_t command, int count) {
    if (count <= 15) {
        out.push_back(static_cast<uint8_t>(command << 4 | count));
    } else if (count <= 255) {
        out.push_back(static_cast<uint8_t>(command << 4));
        out.push_back(static_cast<uint8_t>(count));
    } else {
        out.push_back(static_cast<uint8_t>(command << 4));
        out.push_back(kZrvLongCount);
        out.push_back(static_cast<uint8_t>(count - 256));
    }
}

std::vector<uint8_t> zrv_walk_bytes(const uint8_t* const planes[4], int x0, int y0, int width, int height) {
    std::vector<uint8_t> walk;
    walk.reserve(static_cast<size_t>(width) * 4 * height);
    for (int x = x0; x < x0 + width; ++x)
        for (int p = 0; p < 4; ++p)
            for (int y = y0; y < y0 + height; ++y) walk.push_back(planes[p][y * kLineBytes + x]);
    return walk;
}

std::vector<uint8_t> zrv_encode_body(const std::vector<uint8_t>& t, int height) {
    const int32_t n = static_cast<int32_t>(t.size());
    if (n == 0 || height <= 0) return {};
    const int32_t h = height;

    std::vector<int32_t> best(n + 1), literal_key(n + 1);
    std::vector<uint8_t> choice_command(n);
    std::vector<int16_t> choice_length(n);
    RangeMin by_best = range_min_make(best, 1, n);
    RangeMin by_literal = range_min_make(literal_key, 1, n);
    RangeMin by_pair = range_min_make(best, 2, n);
    best[n] = 0;
    literal_key[n] = n;
    range_min_add(by_best, n, n);
    range_min_add(by_literal, n, n);
    range_min_add(by_pair, n, n);

    // Lengths of the runs that start at the position being parsed (capped at 511),
    // carried down from the position after it; pair runs per parity.
    int equal_run = 0, ff_run = 0;
    std::array<int, kCopyCount> copy_run{};
    std::array<std::array<int, 2>, kPairCount> pair_run{};

    for (int32_t i = n - 1; i >= 0; --i) {
        const int32_t left = n - i;
        const int plane = (i / h) & 3;
        const int line = i % h;
        const uint8_t b = t[i];

        equal_run = (i + 1 < n && t[i + 1] == b) ? std::min(equal_run + 1, kZrvMaxCount) : 1;
        ff_run = b == 0xFF ? ff_run + 1 : 0;
        for (int c = 0; c < kCopyCount; ++c) {
            const ZrvCopy& copy = kZrvCopies[c];
            int source = copy.source == kZrvPreviousPlane ? plane - 1 : copy.source;
            bool fits = plane > source && source >= 0;
            if (fits) fits = b == static_cast<uint8_t>(t[i - (plane - source) * h] ^ copy.invert);
            copy_run[c] = fits ? std::min(copy_run[c] + 1, kZrvMaxCount) : 0;
        }
        for (int k = 0; k < kPairCount; ++k) {
            int& run = pair_run[k][i & 1];
            bool fits = i + 1 < n && b == kZrvPairs[k][0] && t[i + 1] == kZrvPairs[k][1];
            run = fits ? std::min(run + 1, kZrvMaxCount) : 0;
        }

        int32_t cost = INT32_MAX;
        uint8_t command = 0;
        int32_t length = 0;
        auto offer = [&](int32_t c, uint8_t cmd, int32_t len) {
            if (c < cost) cost = c, command = cmd, length = len;
        };
        // Runs of one length interval 1..limit, priced per count form.
        auto offer_run = [&](uint8_t cmd, int limit, int operand) {
            limit = std::min<int32_t>(limit, left);
            for (const CountForm& f : kForms) {
                if (f.lo > limit) break;
                int32_t j = range_min_query(by_best, i + f.lo, i + std::min(f.hi, limit));
                offer(f.bytes + operand + best[j], cmd, j - i);
            }
        };

        offer_run(kZrvFill, equal_run, 1);
        for (int c = 0; c < kCopyCount; ++c) offer_run(static_cast<uint8_t>(kZrvCopyPlane0 + c), copy_run[c], 0);
        for (const CountForm& f : kForms) {
            int limit = std::min<int32_t>(kZrvMaxCount, left);
            if (f.lo > limit) break;
            int32_t j = range_min_query(by_literal, i + f.lo, i + std::min(f.hi, limit));
            offer(f.bytes + literal_key[j] - i, kZrvLiterals, j - i);
        }
        for (int k = 0; k < kPairCount; ++k) {
            int limit = std::min<int32_t>(pair_run[k][i & 1], left / 2);
            for (const CountForm& f : kForms) {
                if (f.lo > limit) break;
                int32_t j = range_min_query(by_pair, i + 2 * f.lo, i + 2 * std::min(f.hi, limit));
                offer(f.bytes + best[j], static_cast<uint8_t>(kZrvFirstPair + k), j - i);
            }
        }
        if (ff_run >= h - line) offer(1 + best[i + h - line], kZrvFillToFoot, h - line);

        best[i] = cost;
        literal_key[i] = cost + i;
        choice_command[i] = command;
        choice_length[i] = static_cast<int16_t>(length);
        range_min_add(by_best, i, n);
        range_min_add(by_literal, i, n);
        range_min_add(by_pair, i, n);
    }

    std::vector<uint8_t> out;
    out.reserve(best[0]);
    for (int32_t i = 0; i < n; i += choice_length[i]) {
        const uint8_t cmd = choice_command[i];
        const int len = choice_length[i];
        if (cmd == kZrvFillToFoot) {
            zrv_put_command(out, cmd, 1);
        } else if (cmd >= kZrvFirstPair && cmd <= kZrvLastPair) {
            zrv_put_command(out, cmd, len / 2);
        } else {
            zrv_put_command(out, cmd, len);
            if (cmd == kZrvFill) out.push_back(t[i]);
            if (cmd == kZrvLiterals) out.insert(out.end(), t.begin() + i, t.begin() + i + len);
        }
    }
    return out;
}
