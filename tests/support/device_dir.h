// A temporary directory with a screen device file of its own: the test maps the device as
// the programs do, and runs the programs in the directory on it.
#pragma once

#include "pc98/screen.h"
#include "support/process.h"

#include <memory>
#include <string>
#include <vector>

// Maps the device file at the path writable, as the programs do: the mapping, or nullptr
// with the reason in `error`.
ScreenDevice* map_device_file(const std::string& path, std::string& error);

// Whether a loader on the device waits for a key: the device names it, it is blocked
// polling, and the key it was last given is taken.
bool loader_waits(const ScreenDevice& s);

class DeviceDir {
public:
    DeviceDir() = default;
    ~DeviceDir();
    DeviceDir(const DeviceDir&) = delete;
    DeviceDir& operator=(const DeviceDir&) = delete;

    TempDir dir;
    const std::string device = dir.file("screen.dev");

    // The device, mapped on first use and created in the power-on state when missing.
    // A device that cannot be mapped fails the test, and a spare record stands in.
    ScreenDevice& screen();
    // Options for a run in the directory on the device: the input on a pipe, standard
    // input on /dev/null when there is none.
    ProcessOptions options(const std::string& input = "") const;
    // Runs a program (a path, or a name under build/bin) there.
    ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = "") const;
    // The device file's bytes.
    std::string bytes() const { return read_file(device); }

private:
    ScreenDevice* mapped_ = nullptr;
    std::unique_ptr<ScreenDevice> spare_;
};
