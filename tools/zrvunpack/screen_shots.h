// What the loader leaves on the screen: a file shown as `zrvl -C FILE` shows it, on a
// power-on screen, through the in-process library (core/core.h), as a picture of the
// whole 640 x 400 screen; or the screen at each of the key waits of `zrvl -C -K FILE`.
#pragma once

#include "base/picture_input.h"
#include "base/settings.h"
#include "render/indexed_image.h"

#include <functional>

// The moments to picture: the screen after the whole file, or at each key wait of -K
// (after every picture of a .P file; after a .ZRV file, whose pictures have no waits
// between them).
enum class ScreenMoments { kAfterFile, kEachStop };

// Shows the loaded file on a power-on screen with the settings' palette and tone, the
// screen cleared first as -C clears it, and hands `take` the screen at each moment, as
// `pc98screen png` writes it (the planes in the palette registers), numbered from 0.
void file_screens(const PictureInput& file, const Settings& settings, bool is_p_file, ScreenMoments moments,
                  const std::function<void(int stop, IndexedImage& screen)>& take);
