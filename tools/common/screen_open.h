// The screen device for the host tools.
#pragma once

#include "pc98/screen.h"

// Maps the screen device, or writes its one-line message to standard error, led by the
// program's name, and exits with code 2.
ScreenDevice& screen_device_or_exit();
// The same for reading only, which needs only read access to the device.
const ScreenDevice& screen_device_read_only_or_exit();
