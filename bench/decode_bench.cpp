// Decoder throughput in plane bytes per second, each beside a baseline that stores the
// same bytes at the same offsets in the same order straight from a buffer.
//
// ZRV: a full-screen 16-colour picture (an ordered-dither plasma) packed by the encoder.
// Beta: the same picture as a full-screen beta body. Raw: a file of six 14 x 128 tiles
// side by side, as the loader places them.
#include "dither/dither.h"
#include "decode/decoders.h"
#include "base/picture_format.h"
#include "encode/zrv_encode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 80, kHeight = 400;
constexpr int kTileWidth = 14, kTileHeight = 128, kTiles = 6;

// The full-screen picture, as four visible planes.
struct Plasma {
    std::vector<uint8_t> planes[kPlaneCount];
};

// Smooth plasma levels 0..15, ordered-dithered with a 4 x 4 Bayer matrix.
Plasma make_plasma() {
    Plasma pic;
    for (auto& plane : pic.planes) plane.assign(kPlaneVisibleBytes, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int px = 0; px < kWidth * 8; ++px) {
            const double v = (std::sin(px / 37.0) + std::sin(y / 23.0) + std::sin((px + y) / 51.0) +
                              std::sin(std::hypot(px - 320.0, y - 200.0) / 19.0)) / 4.0;
            const double level = (v + 1.0) * 7.5;
            int colour = static_cast<int>(level) + ((level - std::floor(level)) * 16 > dither_threshold(px, y));
            colour = colour > 15 ? 15 : colour;
            for (int p = 0; p < kPlaneCount; ++p)
                if (colour >> p & 1) pic.planes[p][y * kLineBytes + px / 8] |= 0x80 >> (px & 7);
        }
    return pic;
}

const Plasma& plasma() {
    static const Plasma pic = make_plasma();
    return pic;
}

// The body with the loader's zeroed spare bytes behind it.
std::vector<uint8_t> with_spare(std::vector<uint8_t> body) {
    body.resize(body.size() + kSpareBytes, 0);
    return body;
}

// A body of length bytes behind the read cursor.
PictureInput input_of(std::vector<uint8_t>& data, size_t length) {
    return {data.data(), data.data(), static_cast<int32_t>(length)};
}

// A picture of the kind, placed at (x0, y0).
Picture placed(int16_t image_type, int16_t x0, int16_t y0, int16_t width, int16_t height) {
    return {.image_type = image_type, .x0 = x0, .y0 = y0, .width = width, .height = height, .palette = {}};
}

// A size the compiler cannot see, as the decoders get theirs from the header at run time.
// The baselines store straight into the planes at plain int offsets: the bare stores.
int at_run_time(int size) {
    benchmark::DoNotOptimize(size);
    return size;
}

std::unique_ptr<ScreenDevice> blank_screen() {
    return std::make_unique<ScreenDevice>();
}

// Stops the run when a decoder's screen differs from the picture in its first bytes.
void check_screen(const ScreenDevice& s, const char* what, size_t bytes = kPlaneVisibleBytes) {
    for (int p = 0; p < kPlaneCount; ++p)
        if (std::memcmp(s.planes[p], plasma().planes[p].data(), bytes) != 0) {
            std::fprintf(stderr, "%s: decoded picture differs in plane %d\n", what, p);
            std::exit(1);
        }
}

// The picture's bytes in ZRV column order, and its encoded body.
struct ZrvInput {
    std::vector<uint8_t> walk;
    std::vector<uint8_t> body;
};
const ZrvInput& zrv_input() {
    static const ZrvInput in = [] {
        const uint8_t* planes[4];
        for (int p = 0; p < kPlaneCount; ++p) planes[p] = plasma().planes[p].data();
        ZrvInput z;
        z.walk = zrv_walk_bytes(planes, 0, 0, kWidth, kHeight);
        z.body = zrv_encode_body(z.walk, kHeight);
        return z;
    }();
    return in;
}

void BM_ZrvDecode(benchmark::State& state) {
    auto data = with_spare(zrv_input().body);
    auto screen = blank_screen();
    const PictureInput input = input_of(data, zrv_input().body.size());
    const Picture picture = placed(kImageZrv, 0, 0, kWidth, kHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zrv_decode_body(picture, input, *screen));
        benchmark::ClobberMemory();
    }
    check_screen(*screen, "zrv");
    state.SetBytesProcessed(state.iterations() * kPlaneVisibleBytes * kPlaneCount);
    state.counters["body_bytes"] = static_cast<double>(zrv_input().body.size());
}
BENCHMARK(BM_ZrvDecode);

void BM_ZrvBaseline(benchmark::State& state) {
    const std::vector<uint8_t>& walk = zrv_input().walk;
    auto screen = blank_screen();
    const int width = at_run_time(kWidth), height = at_run_time(kHeight);
    for (auto _ : state) {
        const uint8_t* from = walk.data();
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < kPlaneCount; ++p)
                for (int y = 0; y < height; ++y) screen->planes[p][y * kLineBytes + x] = *from++;
        benchmark::ClobberMemory();
    }
    check_screen(*screen, "zrv baseline");
    state.SetBytesProcessed(state.iterations() * kPlaneVisibleBytes * kPlaneCount);
}
BENCHMARK(BM_ZrvBaseline);

// A hostile body: one-byte F commands in a 32,767 x 32,767 picture, each filling a column
// of 32,767 lines, eight times the 4,096-line period of the 16-bit offsets.
void BM_ZrvTallColumnsFillToFoot(benchmark::State& state) {
    constexpr int kCommands = 4096;
    std::vector<uint8_t> data = with_spare(std::vector<uint8_t>(kCommands, 0xF1));
    auto screen = blank_screen();
    const PictureInput input = input_of(data, kCommands);
    const Picture picture = placed(kImageZrv, 0, 0, 32767, 32767);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zrv_decode_body(picture, input, *screen));
        benchmark::ClobberMemory();
    }
    state.counters["commands_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCommands, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZrvTallColumnsFillToFoot);

// The picture as a beta body: lines, byte columns, four plane bytes each.
const std::vector<uint8_t>& beta_body() {
    static const std::vector<uint8_t> body = [] {
        std::vector<uint8_t> b;
        for (int o = 0; o < kPlaneVisibleBytes; ++o)
            for (int p = 0; p < kPlaneCount; ++p) b.push_back(plasma().planes[p][o]);
        return b;
    }();
    return body;
}

void BM_BetaCopy(benchmark::State& state) {
    auto data = with_spare(beta_body());
    auto screen = blank_screen();
    const PictureInput input = input_of(data, beta_body().size());
    const Picture picture = placed(kImageBeta, 0, 0, kWidth, kHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(beta_copy_body(picture, input, *screen));
        benchmark::ClobberMemory();
    }
    check_screen(*screen, "beta");
    state.SetBytesProcessed(state.iterations() * beta_body().size());
}
BENCHMARK(BM_BetaCopy);

void BM_BetaBaseline(benchmark::State& state) {
    const std::vector<uint8_t>& body = beta_body();
    auto screen = blank_screen();
    const int width = at_run_time(kWidth), height = at_run_time(kHeight);
    for (auto _ : state) {
        const uint8_t* from = body.data();
        for (int y = 0; y < height; ++y)
            for (int o = y * kLineBytes; o < y * kLineBytes + width; ++o)
                for (int p = 0; p < kPlaneCount; ++p)
                    screen->planes[p][o] = *from++;
        benchmark::ClobberMemory();
    }
    check_screen(*screen, "beta baseline");
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_BetaBaseline);

// Six tiles cut from the picture's top band, each a raw body: planes, lines, columns.
const std::vector<uint8_t>& tile_file() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> f;
        for (int t = 0; t < kTiles; ++t)
            for (int p = 0; p < kPlaneCount; ++p)
                for (int y = 0; y < kTileHeight; ++y)
                    for (int x = t * kTileWidth; x < (t + 1) * kTileWidth; ++x)
                        f.push_back(plasma().planes[p][y * kLineBytes + x]);
        return f;
    }();
    return file;
}

void BM_RawTiles(benchmark::State& state) {
    auto data = with_spare(tile_file());
    auto screen = blank_screen();
    for (auto _ : state) {
        PictureInput input = input_of(data, tile_file().size());
        for (int t = 0; t < kTiles; ++t) {
            const Picture tile = placed(kImageRawTile, static_cast<int16_t>(t * kTileWidth), 0, kTileWidth, kTileHeight);
            advance_cursor(input, raw_copy_body(tile, input, *screen).consumed);
        }
        benchmark::ClobberMemory();
    }
    check_screen(*screen, "raw", kTileHeight * kLineBytes);
    state.SetBytesProcessed(state.iterations() * tile_file().size());
}
BENCHMARK(BM_RawTiles);

void BM_RawBaseline(benchmark::State& state) {
    const std::vector<uint8_t>& file = tile_file();
    auto screen = blank_screen();
    const int width = at_run_time(kTileWidth), height = at_run_time(kTileHeight);
    for (auto _ : state) {
        const uint8_t* from = file.data();
        for (int t = 0; t < kTiles; ++t)
            for (int p = 0; p < kPlaneCount; ++p)
                for (int y = 0; y < height; ++y)
                    for (int o = y * kLineBytes + t * width; o < y * kLineBytes + (t + 1) * width; ++o)
                        screen->planes[p][o] = *from++;
        benchmark::ClobberMemory();
    }
    check_screen(*screen, "raw baseline", kTileHeight * kLineBytes);
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_RawBaseline);

}  // namespace

BENCHMARK_MAIN();
