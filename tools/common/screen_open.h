// The screen device for the host tools.
#pragma once

#include "pc98/screen.h"

// Maps the screen device, or writes its one-line message to standard error, led by the
// program's name, and exits with code 2.
ScreenDevice& screen_device_or_exit();
