// An animated GIF written with giflib: a logical screen, then frames, each a rectangle of
// colour indices with a colour table of its own (a local colour table, so that every frame
// shows its colours exactly) and a delay in hundredths of a second, drawn over what the
// frames before it left (disposal: leave in place). It loops forever, as animations shown
// on a page do.
#pragma once

#include "base/status.h"

#include <array>
#include <cstdint>
#include <vector>

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;   // its rectangle on the logical screen
    std::vector<std::array<uint8_t, 3>> colours;    // at most 256, indexed by the pixels
    std::vector<uint8_t> pixels;                    // width x height indices, row by row
    int delay = 0;                                  // hundredths of a second, 0..65535
};

struct GifFileType;

class GifAnimation {
public:
    GifAnimation() = default;
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;
    ~GifAnimation();

    // Starts the animation on the descriptor (which stays the caller's): its header,
    // logical screen and looping.
    Status open(int fd, int width, int height);
    Status add_frame(const GifFrame& frame);
    // Writes the trailer; the descriptor is left open.
    Status close();

private:
    GifFileType* gif_ = nullptr;
    int fd_ = -1;
};
