// An animated GIF written with giflib: a logical screen, then frames, each a rectangle of
// colours with a delay in hundredths of a second, drawn over what the frames before it
// left (disposal: leave in place). It loops forever, as animations shown on a page do.
//
// Each frame is stored the smaller of two ways, both exact: every pixel opaque, or the
// pixels that show what is already there transparent (long runs of one index, which LZW
// packs well). Its colours index the global colour table when they fit in it (the table
// grows to 256 colours as frames bring new ones) at no more bits than a table of the
// frame's own would take, and a local table of just the colours it uses otherwise; the
// code size is that of the largest index used. The global table is written at the end, as
// large as those frames need, in room left for 256 colours: the descriptor must be a file
// open for reading and writing.
#pragma once

#include "screen_record/gif_image_encoder.h"

#include "base/status.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;   // its rectangle on the logical screen
    std::vector<std::array<uint8_t, 3>> colours;    // at most 256, indexed by the pixels
    std::vector<uint8_t> pixels;                    // width x height indices, row by row
    std::vector<uint8_t> kept;                      // width x height, 1 where the pixel shows what the
                                                    // frames before left there; empty: none does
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
    // Adds a frame. It is written when the next one comes or at the end, so that its delay
    // can still be changed.
    Status add_frame(const GifFrame& frame);
    void set_last_delay(int delay);
    // Writes the last frame, the global colour table and the trailer; the descriptor is left open.
    Status close();

private:
    // A frame as it goes in the file: its image block and its control block's values.
    struct Stored {
        std::string block;
        int transparent = -1;
        int delay = 0;
    };
    // One way of storing a frame: its indices, and the table they index.
    struct Way {
        std::vector<uint8_t> indices;
        std::vector<std::array<uint8_t, 3>> local;      // its own table; empty: the global one
        std::vector<std::array<uint8_t, 3>> new_global; // with the global table: the colours it adds
        int global_bits = 0;
        int global_reach = 0;                           // with the global table: its largest index + 1
        int transparent = -1;
    };
    Way way_of(const GifFrame& frame, bool transparent, bool global_asked) const;
    Status write_held();
    Status write_global_table();

    GifFileType* gif_ = nullptr;
    int fd_ = -1;
    GifImageEncoder encoder_;
    std::vector<std::array<uint8_t, 3>> global_;        // the global table's colours so far
    std::unordered_map<uint32_t, int> global_index_;    // their indices, by 0xRRGGBB
    int global_reach_ = 0;                              // the largest index a frame takes in it, + 1
    bool holding_ = false;
    Stored held_;
};
