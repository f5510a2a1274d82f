// The clear (-C) against the machine's own sequence through the graphic charger: the same
// record, byte for byte, from any starting screen and any charger state.
#include "load/graphics_screen.h"
#include "pc98/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

// The machine's clear: the charger in read-modify-write mode with every tile 0, an
// all-ones word stored at every even offset of the visible screen, the charger off.
void clear_through_charger(ScreenDevice& s) {
    grcg_set_mode(s, GC_RMW);
    for (int i = 0; i < kPlaneCount; ++i) grcg_set_tile(s, 0);
    for (uint16_t offset = 0; offset < kPlaneVisibleBytes; offset += 2) plane_write_word(s, 0, offset, 0xFFFF);
    grcg_set_mode(s, GC_OFF);
}

// A powered-on screen with random planes (off-screen memory too), palette and charger registers.
std::unique_ptr<ScreenDevice> random_screen(uint32_t seed) {
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    std::mt19937 rng(seed);
    for (auto& plane : s->planes)
        for (uint8_t& byte : plane) byte = static_cast<uint8_t>(rng());
    for (auto& entry : s->palette)
        for (uint8_t& byte : entry) byte = static_cast<uint8_t>(rng());
    s->grcg_mode = static_cast<uint8_t>(rng());
    for (uint8_t& tile : s->grcg_tile) tile = static_cast<uint8_t>(rng());
    s->grcg_tile_next = static_cast<uint8_t>(rng() & 3);
    return s;
}

TEST(GraphicsClear, LeavesTheRecordAsTheChargerSequenceDoes) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        auto plain = random_screen(seed);
        auto charger = random_screen(seed);
        graphics_clear(*plain);
        clear_through_charger(*charger);
        ASSERT_EQ(std::memcmp(plain.get(), charger.get(), sizeof(ScreenDevice)), 0) << "seed " << seed;
    }
}

}  // namespace
