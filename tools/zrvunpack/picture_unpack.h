// The pictures of a picture file, one by one, as the loader's own walk and decoders draw
// them: each alone on a power-on screen, with what a PNG of its area cannot carry.
#pragma once

#include "base/palette.h"
#include "base/picture_input.h"
#include "render/indexed_image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct UnpackedPicture {
    int16_t image_type = 0;              // ImageType
    int16_t x0 = 0, y0 = 0;              // placement: byte column, line
    int16_t width = 0, height = 0;       // byte columns, lines
    std::optional<Palette> own_palette;  // a zrv header's palette bytes as stored
    Palette shown{};                     // the palette the loader shows it in
    int16_t shown_preset = -1;           // the preset that is, or -1 for its own palette
    bool outside_screen = false;         // its area is empty or leaves the visible planes: no image
    bool screen_dependent = false;       // its pixels depend on what the screen held before it
    bool writes_outside = false;         // it changes plane bytes outside its own area
    int32_t offset = 0;                  // where it starts in the file: its header, or a tile's first byte
    int32_t bytes = 0;                   // what it takes of the file: header and the body its decoder read
    int32_t stray_before = 0;            // bytes the walk skipped before it
    bool complete = true;                // the data did not end inside it
    IndexedImage image;                  // its area drawn alone on a power-on screen, in `shown`; of
                                         // one off the screen, its first lines that lie on it, if any
};

// Hands every picture of the loaded file to `take`, one at a time, in file order;
// pictures without a palette of their own take preset `preset_number`. The number of
// stray bytes the walk skipped after the last picture.
int32_t unpack_pictures(const PictureInput& file, int16_t preset_number,
                        const std::function<void(UnpackedPicture&)>& take);

// The number of pictures in the loaded file, found by the same walk.
long count_pictures(const PictureInput& file);
