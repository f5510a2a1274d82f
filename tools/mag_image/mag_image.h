// A 16-colour MAG file as a picture of the tools: its pixels, 16 colours and place.
#pragma once

#include "base/status.h"
#include "render/indexed_image.h"

#include <cstddef>
#include <cstdint>

// True when the bytes start with the MAG signature (and so are read as MAG, not as ZRV).
bool is_mag_file(const uint8_t* bytes, size_t size);

// The size a MAG file's header gives its picture, into width and height; false (and
// nothing changed) when the bytes are no MAG file the reader takes.
bool mag_picture_size(const uint8_t* bytes, size_t size, int& width, int& height);

// The MAG file's picture, its place marked, its pixels square; refused with the reader's
// reason.
Status mag_image(const uint8_t* bytes, size_t size, IndexedImage& image);
