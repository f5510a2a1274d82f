// An animated WebP written with Debian's libwebp: lossless frames, each the whole picture
// with the moment it begins in milliseconds (the encoder stores only what changed), so
// that every display frame keeps its own time; it loops forever. libwebp builds the file
// in memory, and it is written to the caller's descriptor at the end.
#pragma once

#include "base/status.h"
#include "render/indexed_image.h"

#include <cstdint>

struct WebPAnimEncoder;

class WebpAnimation {
public:
    WebpAnimation() = default;
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;
    ~WebpAnimation();

    Status open(int fd, int width, int height);
    // Adds the picture, each pixel scale x scale times, shown from `begin_ms` on (later
    // than the frame before it).
    Status add_frame(const IndexedImage& picture, int scale, int64_t begin_ms);
    // Ends the last frame at `end_ms` and writes the file; the descriptor is left open.
    Status close(int64_t end_ms);

private:
    WebPAnimEncoder* encoder_ = nullptr;
    int fd_ = -1;
    int width_ = 0, height_ = 0;
};
