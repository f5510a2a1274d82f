// The 4 x 4 ordered dither (Bayer matrix) that 16-colour art is shaded with.
#pragma once

// The dither threshold of pixel (x, y), 0..15: a level that lies more than that many
// sixteenths above a colour shows the next colour up there.
inline int dither_threshold(int x, int y) {
    static constexpr int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return kMatrix[y & 3][x & 3];
}
