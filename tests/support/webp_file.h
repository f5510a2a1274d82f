// Animated WebPs read back with libwebp's animation decoder: each frame as a player shows
// it (the canvas once the frame is drawn) and how long it lasts.
#pragma once

#include "support/png_file.h"

#include <string>
#include <vector>

struct WebpFrameRead {
    RgbPicture shown;
    int duration_ms = 0;
};

struct WebpRead {
    std::string error;  // empty when the file was read whole
    int width = 0, height = 0;
    int loop_count = -1;
    std::vector<WebpFrameRead> frames;
};

WebpRead read_webp(const std::string& path);
