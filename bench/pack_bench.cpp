// zrvpack's read-back check over many pictures: its cost should follow the pictures'
// area, not the screen's. Files of 1,000 to 10,000 8 x 8 pictures without palette, each
// somewhere on the screen, beside one full-screen picture.
#include "zrv_encoder/picture_check.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A picture of width x height pixels at byte column x0, line y0, in colours from a seed.
PackPicture make_picture(int width, int height, int x0, int y0, uint32_t seed) {
    PackPicture p;
    p.name = "picture " + std::to_string(seed);
    p.kind = PackKind::zrv_nopal;
    p.image.width = width;
    p.image.height = height;
    p.image.colors.assign(16, {0, 0, 0});
    p.image.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < p.image.pixels.size(); ++i)
        p.image.pixels[i] = static_cast<uint8_t>((i * 7 + seed * 13 + (i / width) * 3) % 16);
    p.x0 = x0;
    p.y0 = y0;
    return p;
}

// Checks the packed file of the pictures once per iteration; pictures per second.
void run_check(benchmark::State& bench, const std::vector<PackPicture>& pictures) {
    const std::vector<uint8_t> file = pack_pictures(pictures);
    for (auto _ : bench) {
        if (const Status checked = check_packed(file, pictures); !checked.ok()) bench.SkipWithError(checked.error.c_str());
    }
    bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(pictures.size()));
}

// Many 8 x 8 pictures; the fit over their count.
void BM_CheckSmallPictures(benchmark::State& bench) {
    std::vector<PackPicture> pictures;
    for (int i = 0; i < bench.range(0); ++i)
        pictures.push_back(make_picture(8, 8, i * 7 % 80, i * 13 % 392, static_cast<uint32_t>(i)));
    run_check(bench, pictures);
    bench.SetComplexityN(bench.range(0));
}

// One picture of the whole screen: the area of 2,000 small ones.
void BM_CheckFullScreenPicture(benchmark::State& bench) { run_check(bench, {make_picture(640, 400, 0, 0, 1)}); }

}  // namespace

BENCHMARK(BM_CheckSmallPictures)->Arg(1000)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFullScreenPicture)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
