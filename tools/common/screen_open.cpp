// The screen device for the host tools: mapped, or a message and exit code 2.
#include "common/screen_open.h"

#include "pc98/device_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

ScreenDevice& screen_device_or_exit() {
    char message[4608];
    ScreenDevice* s = screen_device_open(message, sizeof message);
    if (!s) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message);
        std::exit(2);
    }
    return *s;
}
