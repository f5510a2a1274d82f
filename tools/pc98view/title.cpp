// The window's title from the device's state and the viewer's.
#include "title.h"

#include "host/key_waiter.h"
#include "host/shown_name.h"

#include <filesystem>

std::string window_title(const std::string& device_path, const ScreenDevice& s, const ViewState& view) {
    std::string title = "pc98view: " + shown_name(device_path);
    const auto add = [&](const std::string& what) { title += " \u00b7 " + what; };
    if (!s.graphics_on) add("graphics display off");
    if (s.text_hidden) add("text screen hidden");
    if (view.text_layer_hidden) add("text layer hidden");
    if (is_hires_machine(s)) add("high-resolution machine");
    if (is_waiting_for_key(s)) add("waiting for a key");
    if (!view.recording.empty()) add("recording " + shown_name(view.recording));
    if (!view.showing.empty()) {
        std::string showing = "showing " + shown_name(std::filesystem::path(view.showing).filename().string());
        if (view.waiting) showing += " (" + std::to_string(view.waiting) + " more dropped)";
        add(showing);
    }
    if (!view.note.empty()) add(view.note);
    return title;
}
