// MAG (MAKI02) encoder for 16-colour pictures, in the layout of mag/mag_format.h.
#pragma once

#include "render/indexed_image.h"

#include <cstdint>
#include <vector>

enum class MagFlagSearch {
    smallest,     // the flags that give the smallest file
    first_match,  // the usual search: the first matching flag in 1,4,5,6,7,9,10,2,8,11,12,13,14,3,15
};

// The whole MAG file of a picture placed with its top left pixel at (x1, y1). The width
// and x1 must be multiples of 8 and the picture inside 0..65535; otherwise returns empty.
std::vector<uint8_t> mag_encode(const IndexedImage& image, int x1, int y1,
                                MagFlagSearch search = MagFlagSearch::smallest);
