// Random and hostile picture files: the loader walks any bytes without reading past its
// buffer or writing anywhere but the planes and the palette registers.
#include "base/settings.h"
#include "host/file_buffer.h"
#include "load/buffer_block.h"
#include "load/picture_loop.h"
#include "support/picture_bytes.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

// A 16-bit field value, often an extreme one.
int field(std::mt19937& rng) {
    static const int extremes[] = {-32768, -1, 0, 1, 79, 80, 81, 399, 400, 819, 820, 32767};
    return rng() % 3 == 0 ? extremes[rng() % std::size(extremes)] : static_cast<int>(rng() % 65536) - 32768;
}

std::string random_header(std::mt19937& rng) {
    const int x0 = field(rng), y0 = field(rng), width = field(rng), height = field(rng);
    if (rng() % 2) return beta_header(x0, y0, width, height);
    return zrv_header(static_cast<int>(rng() % 4), x0, y0, width, height);
}

// Random bytes with headers of random placements inside, cut off anywhere.
std::string random_file(std::mt19937& rng) {
    std::string bytes;
    const size_t length = rng() % 20000;
    while (bytes.size() < length) {
        if (rng() % 8 == 0) bytes += random_header(rng);
        const size_t run = rng() % 600;
        for (size_t i = 0; i < run; ++i) bytes += static_cast<char>(rng());
    }
    bytes.resize(length);
    return bytes;
}

TEST(LoaderRobustness, AnyBytesTouchOnlyThePlanesAndThePalette) {
    std::mt19937 rng(20261220);
    TempDir dir;
    auto s = std::make_unique<ScreenDevice>();
    Settings settings;
    Picture picture;
    for (int round = 0; round < 300; ++round) {
        screen_power_on(*s);
        std::memset(s->reserved0, 0xA5, sizeof s->reserved0);
        std::memset(s->reserved1, 0xA5, sizeof s->reserved1);
        const ScreenDevice before = *s;
        write_file(dir.file("f.zrv"), random_file(rng));
        PictureInput input;
        ASSERT_EQ(read_into_buffer(input, std::fopen(dir.file("f.zrv").c_str(), "rb")), kReadDone) << round;
        const LoadOutcome loaded = show_pictures(settings, false, input, picture, *s, PictureHooks{});
        release_buffer(input);
        ASSERT_EQ(loaded, kLoadDone) << round;
        // Everything from the header up to the palette registers, and between them and the planes.
        ASSERT_EQ(std::memcmp(&before, s.get(), offsetof(ScreenDevice, palette)), 0) << round;
        ASSERT_EQ(std::memcmp(before.reserved1, s->reserved1, sizeof s->reserved1), 0) << round;
    }
}

}  // namespace
