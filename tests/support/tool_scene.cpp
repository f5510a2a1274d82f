#include "support/tool_scene.h"

#include <gtest/gtest.h>

#include <random>

ProcessResult ToolScene::run(const std::string& tool, const std::vector<std::string>& args) const {
    ProcessOptions o;
    o.env["PC98_SCREEN"] = device;
    o.cwd = dir.path;
    o.close_stdin = true;
    return run_process(bin_path(tool), args, o);
}

std::string ToolScene::show_on(const std::string& start, const std::string& file) const {
    write_file(dir.file("start.dump"), start);
    const ProcessResult loaded = run("pc98screen", {"load", "start.dump"});
    EXPECT_EQ(loaded.exit_code, 0) << loaded.err;
    const ProcessResult shown = run("zrvl", {file});
    EXPECT_EQ(shown.exit_code, 0) << shown.out << shown.err;
    const ProcessResult dump = run("pc98screen", {"dump", "-"});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    EXPECT_EQ(dump.out.size(), kDumpBytes);
    return dump.out;
}

std::string random_dump(uint32_t seed) {
    std::mt19937 rng(seed);
    std::string dump(kDumpBytes, '\0');
    for (char& c : dump) c = static_cast<char>(rng());
    return dump;
}

int dump_pixel(const std::string& dump, int x, int y) {
    int index = 0;
    for (int p = 0; p < 4; ++p)
        if (static_cast<uint8_t>(dump[p * kDumpPlaneBytes + y * 80 + x / 8]) & (0x80 >> (x % 8))) index |= 1 << p;
    return index;
}

void set_dump_pixel(std::string& dump, int x, int y, int index) {
    for (int p = 0; p < 4; ++p) {
        char& byte = dump[p * kDumpPlaneBytes + y * 80 + x / 8];
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        byte = static_cast<char>(index >> p & 1 ? byte | bit : byte & ~bit);
    }
}
