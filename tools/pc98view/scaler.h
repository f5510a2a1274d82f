// The frame to the window: a whole-number pre-scale, then linear filtering to the
// picture's size, as emulators show a low-resolution screen. Scaling by whole numbers
// first keeps every line equally sharp; the filter only blends at the seams between
// pre-scaled pixels, so no line is drawn twice as thick as its neighbours.
#pragma once

#include <cstdint>
#include <vector>

// Where each output pixel of one axis takes its colour: source pixel `first`, blended
// with the next one by `weight` / 256.
struct AxisTaps {
    std::vector<uint16_t> first;
    std::vector<uint16_t> weight;
};

// The taps of `output` pixels showing `source` pixels.
AxisTaps axis_taps(int source, int output);

// An area of the output, in output pixels.
struct OutputArea {
    int x0, y0, x1, y1;  // first and one-past-last column and row
};

// The output area that shows the source columns x0..x1 and rows y0..y1 (inclusive).
OutputArea output_area(const AxisTaps& x, const AxisTaps& y, int x0, int y0, int x1, int y1);

// Scales an area of the source (ARGB, `source_width` pixels a row) into `out` (ARGB,
// `out_pitch` pixels a row, the picture's top left at out[0]).
void scale_area(const uint32_t* source, int source_width, int source_height, const AxisTaps& x, const AxisTaps& y,
                const OutputArea& area, uint32_t* out, int out_pitch);
