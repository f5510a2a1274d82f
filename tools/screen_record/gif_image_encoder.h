// One GIF image block through giflib's encoder, into memory: its descriptor, its local
// colour table when it has one, and its LZW data, so that the animation can compare ways
// of storing a frame before it writes one.
#pragma once

#include "base/status.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct GifFileType;

// Where an image block stands and how its indices are read.
struct GifImagePlace {
    int left = 0, top = 0, width = 0, height = 0;
    const std::vector<std::array<uint8_t, 3>>* local = nullptr;  // its own colour table; nullptr: the global one
    int global_bits = 8;  // with the global table: the bits of its largest index (1..8), its code size
};

class GifImageEncoder {
public:
    GifImageEncoder() = default;
    GifImageEncoder(const GifImageEncoder&) = delete;
    GifImageEncoder& operator=(const GifImageEncoder&) = delete;
    ~GifImageEncoder();

    // For images on a logical screen of this size.
    Status open(int width, int height);
    // The block of `indices` (width x height, row by row; giflib masks them in place).
    Status encode(const GifImagePlace& place, std::vector<uint8_t>& indices, std::string& block);

private:
    GifFileType* gif_ = nullptr;
    std::string out_;
};

// The bits of a colour table that holds n entries (1..8; 2 entries at least).
int gif_table_bits(size_t n);
