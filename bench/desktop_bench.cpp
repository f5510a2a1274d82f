// The desktop's programs on one file each (zrvthumb and the GdkPixbuf module share
// file_screen_image): a full-screen picture, and the slowest files a hostile sender can
// make within the bounds, each 64 MiB, the most taken.
//
// FullScreen: one 640 x 400 beta picture, 128 KB.
// LongFills: one 8,000 x 8,000 zrv picture, just within the 2,048 screens of plane
//   bytes, whose body is long fills (4 bytes, 511 plane bytes each): the most stores.
// EmptyPictures: zrv headers with palettes and no area, 68 bytes each: the most pictures.
// StrayBytes: a one-byte picture, then bytes that start no header, skipped one by one.
// Beyond: pictures of 2,048 screens' plane bytes and one more, refused before the last.
// FlatPictures: zrv pictures of 32,000 columns and no lines, each of long pair commands
//   (3 bytes, 1,022 plane bytes): a byte a plane in every column, refused past the bound.
// FlatCopies: the same of long copies from plane 0 (3 bytes, 511 plane bytes each).
// OneCommandPictures: 1 x 1 zrv pictures of one long pair command each.
#include "file_screen/file_screen.h"

#include "base/picture_format.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kMost = kDesktopInputBytes;

void put16(std::vector<uint8_t>& bytes, size_t at, int value) {
    bytes[at] = static_cast<uint8_t>(value), bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A zrv header at the end of the bytes.
void add_zrv(std::vector<uint8_t>& bytes, int width, int height, bool palette) {
    const size_t at = bytes.size();
    bytes.resize(at + (palette ? kZrvPaletteHeaderBytes : kZrvHeaderBytes), palette ? 0x0F : 0);
    std::memcpy(bytes.data() + at, kZrvTag, sizeof kZrvTag);
    put16(bytes, at + kZrvPaletteFlagAt, palette ? kZrvPaletteFlag : 0);
    put16(bytes, at + kZrvPlacementAt + 4, width);
    put16(bytes, at + kZrvPlacementAt + 6, height);
}

std::vector<uint8_t> full_screen() {
    std::vector<uint8_t> bytes(kBetaHeaderBytes + kPlaneCount * kPlaneVisibleBytes, 0x5A);
    std::memcpy(bytes.data(), kBetaTag, sizeof kBetaTag);
    put16(bytes, kBetaPlacementAt, 0), put16(bytes, kBetaPlacementAt + 2, 0);
    put16(bytes, kBetaPlacementAt + 4, kLineBytes), put16(bytes, kBetaPlacementAt + 6, kScreenHeight);
    return bytes;
}

std::vector<uint8_t> long_fills() {
    std::vector<uint8_t> bytes;
    add_zrv(bytes, 8000, 8000, false);
    while (bytes.size() + 4 <= kMost) bytes.insert(bytes.end(), {0x00, kZrvLongCount, 0xFF, 0x55});
    return bytes;
}

std::vector<uint8_t> empty_pictures() {
    std::vector<uint8_t> bytes;
    while (bytes.size() + kZrvPaletteHeaderBytes <= kMost) add_zrv(bytes, 0, 0, true);
    return bytes;
}

std::vector<uint8_t> stray_bytes() {
    std::vector<uint8_t> bytes;
    add_zrv(bytes, 1, 1, false);
    bytes.push_back(0x04), bytes.push_back(0x00);  // the picture's four plane bytes, a run of zeros
    bytes.resize(kMost, 'q');
    return bytes;
}

std::vector<uint8_t> beyond() {
    std::vector<uint8_t> bytes;
    for (int64_t covered = 0; covered <= kDesktopPlaneBytes; covered += kPlaneCount * kPlaneVisibleBytes) {
        add_zrv(bytes, kLineBytes, kScreenHeight, false);
        for (int column = 0; column < kLineBytes * kPlaneCount; ++column) bytes.push_back(0xF1);  // to the foot
    }
    return bytes;
}

// Zrv pictures of `width` columns by `height` lines, each a body of `command` (3 bytes,
// `put` plane bytes) as often as its columns take, until the bytes reach kMost.
std::vector<uint8_t> repeated_commands(int width, int height, std::vector<uint8_t> command, int put) {
    std::vector<uint8_t> bytes;
    const int64_t takes = int64_t{width} * std::max(height, 1) * kPlaneCount;
    const size_t picture = kZrvHeaderBytes + command.size() * static_cast<size_t>((takes + put - 1) / put);
    while (bytes.size() + picture <= kMost) {
        add_zrv(bytes, width, height, false);
        for (int64_t done = 0; done < takes; done += put) bytes.insert(bytes.end(), command.begin(), command.end());
    }
    return bytes;
}

void run(benchmark::State& state, const std::vector<uint8_t>& bytes, bool refused) {
    for (auto _ : state) {
        IndexedImage image;
        const Status shown = file_screen_image(bytes.data(), bytes.size(), image);
        if (shown.ok() == refused) state.SkipWithError(shown.ok() ? "taken" : shown.error.c_str());
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_FullScreen(benchmark::State& state) { run(state, full_screen(), false); }
void BM_LongFills(benchmark::State& state) { run(state, long_fills(), false); }
void BM_EmptyPictures(benchmark::State& state) { run(state, empty_pictures(), false); }
void BM_StrayBytes(benchmark::State& state) { run(state, stray_bytes(), false); }
void BM_Beyond(benchmark::State& state) { run(state, beyond(), true); }
void BM_FlatPictures(benchmark::State& state) {
    run(state, repeated_commands(32000, 0, {0x30, kZrvLongCount, 0xFF}, 2 * kZrvMaxCount), true);
}
void BM_FlatCopies(benchmark::State& state) {
    run(state, repeated_commands(32000, 0, {0x80, kZrvLongCount, 0xFF}, kZrvMaxCount), true);
}
void BM_OneCommandPictures(benchmark::State& state) {
    run(state, repeated_commands(1, 1, {0x30, kZrvLongCount, 0xFF}, 2 * kZrvMaxCount), true);
}

}  // namespace

BENCHMARK(BM_FullScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongFills)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrayBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Beyond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCommandPictures)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
