// The decoders through libzrvl.so's API beside the core called directly, side by side on
// the same bytes: each sample, and a file of long fills that is all decoding. Core/FILE
// decodes with decode_picture_file; Api/FILE opens the bytes copied and walks every
// picture; ApiBorrowed/FILE reads them in place. The API is to be no slower than the core.
#include "zrvl/zrvl.h"

#include "base/picture_format.h"
#include "core/core.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> sample(const std::string& name) {
    std::ifstream in(std::string(ZRVL_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One full-screen zrv picture whose body is long fills: 4 bytes for 511 plane bytes each.
std::vector<uint8_t> long_fills() {
    std::vector<uint8_t> bytes(kZrvHeaderBytes, 0);
    std::memcpy(bytes.data(), kZrvTag, sizeof kZrvTag);
    bytes[kZrvPlacementAt + 4] = kLineBytes;
    bytes[kZrvPlacementAt + 6] = static_cast<uint8_t>(kScreenHeight), bytes[kZrvPlacementAt + 7] = kScreenHeight >> 8;
    while (bytes.size() < kZrvHeaderBytes + 4 * 4 * kPlaneVisibleBytes / 511)
        bytes.insert(bytes.end(), {0x00, kZrvLongCount, 0xFF, 0x55});
    return bytes;
}

std::vector<uint8_t> input(const char* name) { return std::strcmp(name, "fills") == 0 ? long_fills() : sample(name); }

void BM_Core(benchmark::State& state, const char* name) {
    const std::vector<uint8_t> bytes = input(name);
    auto screen = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    for (auto _ : state) benchmark::DoNotOptimize(decode_picture_file(bytes.data(), bytes.size(), Settings{}, *screen));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_Api(benchmark::State& state, const char* name, bool borrowed) {
    std::vector<uint8_t> bytes = input(name);
    const size_t size = bytes.size();
    bytes.resize(size + ZRVL_PADDING, 0);
    zrvl_ctx* ctx = zrvl_ctx_new();
    for (auto _ : state) {
        const zrvl_error opened = borrowed ? zrvl_open_borrowed(ctx, bytes.data(), size, ZRVL_FILE_P)
                                           : zrvl_open(ctx, bytes.data(), size, ZRVL_FILE_P);
        if (opened != ZRVL_OK) state.SkipWithError(zrvl_strerror(opened));
        while (zrvl_next_picture(ctx) == ZRVL_OK) {}
    }
    zrvl_ctx_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

const char* const kInputs[] = {"CARD.ZRV", "LANDSCAP.ZRV", "MIXED.P", "TILES.P", "fills"};

[[maybe_unused]] const bool registered = [] {
    for (const char* name : kInputs) {
        benchmark::RegisterBenchmark((std::string("Core/") + name).c_str(), BM_Core, name);
        benchmark::RegisterBenchmark((std::string("Api/") + name).c_str(), BM_Api, name, false);
        benchmark::RegisterBenchmark((std::string("ApiBorrowed/") + name).c_str(), BM_Api, name, true);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
