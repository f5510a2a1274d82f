// The screen a picture file leaves, for the desktop's programs (zrvthumb and the image
// loader module): the file shown as `zrvl -C FILE` shows it on a machine just switched
// on, within bounds that no file can stretch: its size, and the plane bytes its pictures
// can write together, which is what drawing them costs.
#pragma once

#include "base/status.h"
#include "input_file/input_file.h"
#include "pc98/screen.h"
#include "render/indexed_image.h"

#include <cstddef>
#include <cstdint>

// A full-screen picture is about 130 KB; 64 MiB holds hundreds of them.
inline constexpr size_t kDesktopInputBytes = size_t{64} << 20;
inline constexpr char kDesktopTooLarge[] = "larger than 64 MiB, the most the desktop's programs read";
// 2,048 full screens of plane bytes.
inline constexpr int64_t kDesktopScreens = 2048;
inline constexpr int64_t kDesktopPlaneBytes = kDesktopScreens * kPlaneCount * kPlaneVisibleBytes;

// The refusals made before any picture is drawn: an empty file, one larger than
// kDesktopInputBytes, one that starts with neither a header (nor the MAG signature) nor
// a whole raw tile.
Status file_screen_check(const uint8_t* bytes, size_t size);

// The visible 640 x 400 screen after every picture of the file, in the loader's defaults,
// as colour indices in the 16 palette registers' colours, its pixels marked square; for a
// 16-colour MAG file, its own picture (at most kMagMaxPixels) in its own palette.
// Refused with the reason: as file_screen_check, or a file that ends within its first
// picture, pictures that can write more than kDesktopPlaneBytes, no memory; a MAG file
// with the MAG reader's reason.
Status file_screen_image(const uint8_t* bytes, size_t size, IndexedImage& image);
