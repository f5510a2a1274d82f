// The information lines of a picture (-I): its type and its size in pixels.
#pragma once

#include "base/picture.h"

#include <cstddef>

// Room for the longest information text and its terminating zero.
inline constexpr size_t kPictureInfoSize = 128;

// Writes the picture's "Type" and "Size" lines, as code page 932 bytes, into `out`.
void picture_info_text(const Picture& picture, char (&out)[kPictureInfoSize]);
