// A program's way out on a failure it cannot go on from, for the programs' main
// functions (and the loader's run driver) alone: nothing below them prints or exits.
#pragma once

#include "base/status.h"
#include "pc98/screen.h"

// Writes "PROGRAM: reason" to standard error, the reason through shown_name (it names
// paths), and ends the program with the code.
[[noreturn]] void exit_on_failure(const Status& failure, int code);

// The screen device, mapped writable, or its reason and exit code 2.
ScreenDevice& screen_device_or_exit();
// The same for reading only, which needs only read access to the device.
const ScreenDevice& screen_device_read_only_or_exit();
