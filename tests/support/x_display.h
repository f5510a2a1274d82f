// An X server of the test's own (Xvfb on a free display from :90 up) and the X tools a
// test uses on it: finding a window, typing into it, capturing its pixels (xwd).
#pragma once

#include "support/png_file.h"

#include <sys/types.h>

#include <string>
#include <vector>

class XDisplay {
public:
    // Starts Xvfb with one screen of the given size; ok() tells whether it runs.
    explicit XDisplay(int width = 1280, int height = 1024);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& name() const { return name_; }  // ":N", for DISPLAY

    // Runs an X tool (xdotool, xwd) on this display: its standard output, "" on failure.
    std::string tool(const std::vector<std::string>& args) const;
    // The first window whose title matches the regular expression, waiting up to 10 s; "" if none.
    std::string find_window(const std::string& title) const;
    // The window's title.
    std::string window_title(const std::string& window) const;
    // Gives the window the keyboard and presses keys on it (xdotool key names, e.g. "ctrl+c").
    void press(const std::string& window, const std::vector<std::string>& keys) const;
    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void close(const std::string& window) const;
    // The window's pixels now.
    RgbPicture capture(const std::string& window) const;

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Reads an X window dump (xwd's format) of a TrueColor or DirectColor window.
bool read_xwd(const std::string& bytes, RgbPicture& out);
