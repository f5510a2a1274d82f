// The window's title: the device and what a person watching it needs to know.
#pragma once

#include "pc98/screen.h"

#include <string>

// What the viewer itself does, beside the device's state.
struct ViewState {
    bool text_layer_hidden = false;  // Alt+T: the graphics alone
    std::string recording;           // the GIF being recorded, "" when none
    std::string showing;             // a dropped file being shown, "" when none
    size_t waiting = 0;              // dropped files waiting their turn
    std::string note;                // a passing line, such as why a dropped file is not shown
};

// "pc98view: PATH", then what holds: graphics display off, text screen hidden, text layer
// hidden, a high-resolution machine, waiting for a key, the recording, the dropped file
// shown, the note (each after " · ").
std::string window_title(const std::string& device_path, const ScreenDevice& s, const ViewState& view);

