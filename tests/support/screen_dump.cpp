#include "support/screen_dump.h"

#include <gtest/gtest.h>

#include <random>

std::string random_dump(uint32_t seed) {
    std::mt19937 rng(seed);
    std::string dump(kDumpBytes, '\0');
    for (char& c : dump) c = static_cast<char>(rng());
    return dump;
}

void set_dump_pixel(std::string& dump, int x, int y, int index) {
    for (int p = 0; p < kPlaneCount; ++p) {
        char& byte = dump[p * kPlaneVisibleBytes + y * kLineBytes + x / 8];
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        byte = static_cast<char>(index >> p & 1 ? byte | bit : byte & ~bit);
    }
}

std::string show_on(const DeviceDir& scene, const std::string& start, const std::string& file) {
    write_file(scene.dir.file("start.dump"), start);
    const ProcessResult loaded = scene.run("pc98screen", {"load", "start.dump"});
    EXPECT_EQ(loaded.exit_code, 0) << loaded.err;
    const ProcessResult shown = scene.run("zrvl", {file});
    EXPECT_EQ(shown.exit_code, 0) << shown.out << shown.err;
    const ProcessResult dump = scene.run("pc98screen", {"dump", "-"});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    EXPECT_EQ(dump.out.size(), kDumpBytes);
    return dump.out;
}
