// The frame to the window: a whole-number pre-scale, then linear filtering to the
// picture's size, as emulators show a low-resolution screen. Scaling by whole numbers
// first keeps every line equally sharp; the filter only blends at the seams between
// pre-scaled pixels, so no line is drawn twice as thick as its neighbours.
//
// The filter is separable: a source row is scaled across once, straight into the first
// output row that shows it alone; the rows after it that show it too are copies, and a row
// between two source rows is a blend of the two scaled across, a plain loop over bytes
// that the compiler vectorises. At a whole scale every source pixel is looked up once and
// repeated, and every output row after a source row's first is a copy.
#pragma once

#include <cstdint>
#include <vector>

// Where each output pixel of one axis takes its colour: source pixel `first`, blended
// with the next one by `weight` / 256.
struct AxisTaps {
    std::vector<uint16_t> first;
    std::vector<uint16_t> weight;
    std::vector<uint16_t> blended;  // the output pixels whose weight is not 0, in order
    int repeat = 0;                 // k when the output is each source pixel k times over, else 0
};

// The taps of `output` pixels showing `source` pixels.
AxisTaps axis_taps(int source, int output);

// An area of the output, in output pixels.
struct OutputArea {
    int x0, y0, x1, y1;  // first and one-past-last column and row
};

// The output area that shows the source columns x0..x1 and rows y0..y1 (inclusive).
OutputArea output_area(const AxisTaps& x, const AxisTaps& y, int x0, int y0, int x1, int y1);

// A source of colour indices scaled to an output size.
struct Scaler {
    int source_width = 0, source_height = 0, out_width = 0;
    AxisTaps x, y;
    std::vector<uint32_t> line;       // a source row in colour, its last pixel twice (the blend at the right edge)
    std::vector<uint32_t> across[2];  // two source rows scaled across, for the rows that blend them
    int across_row[2] = {-1, -1};     // which source rows they are
};

// Sets the scaler up for the sizes, in pixels.
void scaler_set_size(Scaler& scaler, int source_width, int source_height, int out_width, int out_height);

// Draws an area of the output into `out` (ARGB, `out_pitch` pixels a row, the output's
// top left at out[0]) from the source's colour indices (`source_width` a row) in `colours`.
void scale_area(Scaler& scaler, const uint8_t* indices, const uint32_t* colours, const OutputArea& area,
                uint32_t* out, int out_pitch);
