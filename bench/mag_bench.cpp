// MAG size and encode time of a full-screen 16-colour picture in the style of the
// game's art (dithered shading, flat fills, outlines), beside the size of the same
// picture as an indexed PNG: as pngdsave writes it, with libpng at its highest
// compression, and after optipng -o7 when that is installed.
#include "dither/dither.h"
#include "png/png_io.h"
#include "mag_encoder/mag_encode.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

// Shaded discs with outlines on a dithered sky over textured ground, 640 x 400.
IndexedImage art_picture() {
    struct Disc {
        int cx, cy, r, base;
    };
    const Disc discs[] = {{160, 170, 90, 9}, {420, 210, 120, 11}, {560, 90, 50, 13}, {300, 330, 60, 10}};
    std::mt19937 random(1998);
    IndexedImage image;
    image.width = 640;
    image.height = 400;
    image.pixels.resize(640 * 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            // Level in sixteenths of a colour step, dithered to the two nearest colours.
            int level = y < 260 ? (1 << 4) + y * 4 * 16 / 260 : (6 << 4) + ((random() & 7) == 0 ? 16 : 0);
            for (const Disc& d : discs) {
                const int dx = x - d.cx, dy = y - d.cy, r2 = dx * dx + dy * dy;
                if (r2 > d.r * d.r) continue;
                level = r2 > (d.r - 2) * (d.r - 2) ? 0 : (d.base << 4) - (dx + dy) * 24 / d.r;
            }
            level = std::clamp(level, 0, (15 << 4) - 1);
            image.pixels[y * 640 + x] = static_cast<uint8_t>((level >> 4) + ((level & 15) > dither_threshold(x, y)));
        }
    for (int n = 0; n < 16; ++n) image.colors.push_back({uint8_t(n * 17), uint8_t((15 - n) * 17), uint8_t(n * 8)});
    return image;
}

// The picture as a 4-bit indexed PNG at zlib level 9, in memory.
std::string png_at_level_9(const IndexedImage& image) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "";
    }
    png_set_write_fn(png, &out, [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
    }, nullptr);
    png_set_IHDR(png, info, image.width, image.height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colors[16];
    for (int n = 0; n < 16; ++n) colors[n] = {image.colors[n][0], image.colors[n][1], image.colors[n][2]};
    png_set_PLTE(png, info, colors, 16);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<uint8_t> row(image.width / 2);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* line = &image.pixels[static_cast<size_t>(y) * image.width];
        for (int x = 0; x < image.width; x += 2) row[x / 2] = static_cast<uint8_t>(line[x] << 4 | line[x + 1]);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_MagEncode(benchmark::State& bench, MagFlagSearch search) {
    const IndexedImage image = art_picture();
    size_t bytes = 0;
    for (auto _ : bench) {
        std::vector<uint8_t> mag = mag_encode(image, 0, 0, search);
        bytes = mag.size();
        benchmark::DoNotOptimize(mag.data());
    }
    bench.counters["mag_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_MagEncode, smallest, MagFlagSearch::smallest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MagEncode, first_match, MagFlagSearch::first_match)->Unit(benchmark::kMillisecond);

void BM_PngLevel9(benchmark::State& bench) {
    const IndexedImage image = art_picture();
    size_t bytes = 0;
    for (auto _ : bench) bytes = png_at_level_9(image).size();
    bench.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PngLevel9)->Unit(benchmark::kMillisecond);

// pngdsave's own PNG, and that file after optipng -o7 (one run; skipped without optipng).
void BM_PngdsaveThenOptipng(benchmark::State& bench) {
    const IndexedImage image = art_picture();
    const std::string name = "mag_bench_" + std::to_string(getpid()) + ".png";
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    for (auto _ : bench) {
        if (const Status written = write_indexed_png(path, image); !written.ok()) {
            bench.SkipWithError(written.error.c_str());
            return;
        }
    }
    bench.counters["pngdsave_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    if (std::system(("optipng -quiet -o7 '" + path + "' 2>/dev/null").c_str()) == 0)
        bench.counters["optipng_o7_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_PngdsaveThenOptipng)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
