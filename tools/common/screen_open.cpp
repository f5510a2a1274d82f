// The screen device for the host tools: mapped, or a message and exit code 2.
#include "common/screen_open.h"

#include "pc98/device_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The device, or its message and exit code 2.
template <typename Device>
Device& device_or_exit(Device* (*open)(char*, size_t)) {
    char message[4608];
    Device* s = open(message, sizeof message);
    if (!s) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message);
        std::exit(2);
    }
    return *s;
}

}  // namespace

ScreenDevice& screen_device_or_exit() { return device_or_exit(screen_device_open); }

const ScreenDevice& screen_device_read_only_or_exit() { return device_or_exit(screen_device_open_read_only); }
