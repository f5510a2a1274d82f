// The screen made smaller for a thumbnail, its square pixels kept square.
#pragma once

#include "render/indexed_image.h"

#include <cstdint>
#include <vector>

// The thumbnail's size: the longer side `size` (never more than the picture's own), the
// other in proportion, rounded, at least 1.
struct ThumbnailSize {
    int width;
    int height;
};
ThumbnailSize thumbnail_size(int width, int height, int size);

// The picture at the thumbnail's size as red, green, blue bytes, row by row: each pixel
// the mean of the picture's pixels under it, each weighted by how much of it lies there.
std::vector<uint8_t> scale_down(const IndexedImage& picture, ThumbnailSize to);
