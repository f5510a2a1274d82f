// The screen that `zrvl -C FILE` leaves on a device of its own, as `pc98screen png`
// writes it: what the desktop's programs are to show of a picture file.
#pragma once

#include "support/png_file.h"

#include <string>

// Its pixels; a run that fails fails the test.
RgbPicture loader_screen(const std::string& picture_file);
