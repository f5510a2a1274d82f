// The pictures of a picture file, one by one, as the loader's own walk and decoders draw
// them: each alone on a power-on screen, with what a PNG of its area cannot carry.
#pragma once

#include "base/palette.h"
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
    bool outside_screen = false;         // its area is empty or leaves the visible planes: no image
    bool screen_dependent = false;       // its pixels depend on what the screen held before it
    bool writes_outside = false;         // it changes plane bytes outside its own area
    IndexedImage image;                  // its area drawn alone on a power-on screen, in `shown`
};

// Hands every picture of the file's bytes to `take`, one at a time, in file order;
// pictures without a palette of their own take preset `preset_number`. False when there
// is no memory for the file.
bool unpack_pictures(const std::vector<uint8_t>& bytes, int16_t preset_number,
                     const std::function<void(UnpackedPicture&)>& take);

// The number of pictures in the file's bytes, found by the same walk; -1 when there is no
// memory for the file.
long count_pictures(const std::vector<uint8_t>& bytes);
