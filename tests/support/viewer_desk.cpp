#include "support/viewer_desk.h"

#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

bool have_x_tools() {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xwd"})
        if (!file_exists(tool)) return false;
    return true;
}

ViewerDesk::ViewerDesk() { write_file(dev.dir.file("A.ZRV"), tiny_zrv(0, 0, std::string("\xab\0\0\0", 4))); }

std::map<std::string, std::string> ViewerDesk::env() const {
    return {{"PC98_SCREEN", dev.device}, {"DISPLAY", x.name()}};
}

bool ViewerDesk::open_viewer(const std::vector<std::string>& args) {
    viewer.start("pc98view", args, dev.dir.path, env());
    window = x.find_window("^pc98view: ");
    return !window.empty();
}

RgbPicture ViewerDesk::screen_png(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"png", dev.dir.file("expected.png")};
    all.insert(all.end(), args.begin(), args.end());
    const ProcessResult r = run("pc98screen", all);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    RgbPicture pixels;
    EXPECT_TRUE(read_png_rgb(dev.dir.file("expected.png"), pixels));
    return pixels;
}

bool same_lines(const RgbPicture& a, const RgbPicture& b, int y0, int y1) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

bool ViewerDesk::window_shows(const RgbPicture& expected, int y0, int y1) const {
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if (same_lines(x.capture(window), expected, y0, y1)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
}

bool ViewerDesk::title_says(const std::string& what, bool says) const {
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if ((x.window_title(window).find(what) != std::string::npos) == says) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
}

std::string ViewerDesk::keys_until(char last) {
    std::string codes;
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        const int code = key_queue_take(screen().keys);
        if (code < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        codes += static_cast<char>(code);
        if (code == static_cast<uint8_t>(last)) break;
    }
    return codes;
}
