// The window's title from the device's state.
#include "title.h"

#include "host/key_waiter.h"

std::string window_title(const std::string& device_path, const ScreenDevice& s) {
    std::string title = "pc98view: " + device_path;
    const auto add = [&](const char* what) { title += std::string(" \u00b7 ") + what; };
    if (!s.graphics_on) add("graphics display off");
    if (s.text_hidden) add("text screen hidden");
    if (is_hires_machine(s)) add("high-resolution machine");
    if (is_waiting_for_key(s)) add("waiting for a key");
    return title;
}
