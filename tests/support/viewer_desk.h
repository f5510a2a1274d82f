// pc98view as a person uses it: a device directory with a picture in it, an X server of
// the test's own, the viewer's window on it, and pc98screen to say what it should show.
#pragma once

#include "support/device_dir.h"
#include "support/png_file.h"
#include "support/pty.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Whether a test can run an X server here (Xvfb, xdotool, xwd).
bool have_x_tools();

struct ViewerDesk {
    ViewerDesk();
    ScreenDevice& screen() { return dev.screen(); }
    std::map<std::string, std::string> env() const;
    ProcessResult run(const std::string& program, const std::vector<std::string>& args) const {
        return dev.run(program, args);
    }
    // Starts the viewer and finds its window.
    bool open_viewer(const std::vector<std::string>& args);
    // pc98screen png [args] as pixels.
    RgbPicture screen_png(const std::vector<std::string>& args) const;
    // Waits up to 5 s for the window to show what `expected` holds on the lines from y0 to y1 - 1.
    bool window_shows(const RgbPicture& expected, int y0 = 0, int y1 = kScreenHeight) const;
    // Waits up to 5 s for the window's title to say `what`, or to stop saying it.
    bool title_says(const std::string& what, bool says) const;
    // The codes that arrive in the device's key buffer within 5 s, up to and with `last`.
    std::string keys_until(char last);

    DeviceDir dev;
    XDisplay x;
    TerminalProgram viewer;
    std::string window;
};

// A test on a viewer's desk: skipped where the X tools are missing, failed when the X
// server does not start.
class ViewerTest : public testing::Test {
protected:
    void SetUp() override {
        if (!have_x_tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd missing (scripts/setup installs them)";
        ASSERT_TRUE(desk.x.ok()) << "Xvfb did not start";
    }
    ViewerDesk desk;
};

// True when the pictures have the same size and the same pixels on the lines from y0 to y1 - 1.
bool same_lines(const RgbPicture& a, const RgbPicture& b, int y0, int y1);
