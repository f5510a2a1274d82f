// The programs' way out: the reason on standard error, led by the program's name.
#include "host/program_exit.h"

#include "host/device_file.h"
#include "host/shown_name.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

void exit_on_failure(const Status& failure, int code) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, shown_name(failure.error).c_str());
    std::exit(code);
}

namespace {

// Exit code of a program that finds no usable screen device.
constexpr int kNoDeviceCode = 2;

// The device that `open` maps, or the way out.
template <typename Device>
Device& device_or_exit(Status (*open)(Device*&)) {
    Device* s = nullptr;
    const Status opened = open(s);
    if (!opened.ok()) exit_on_failure(opened, kNoDeviceCode);
    return *s;
}

}  // namespace

ScreenDevice& screen_device_or_exit() { return device_or_exit(screen_device_open); }

const ScreenDevice& screen_device_read_only_or_exit() { return device_or_exit(screen_device_open_read_only); }
