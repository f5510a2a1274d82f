#include "support/device_dir.h"

#include "pc98/device_file.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

DeviceDir::~DeviceDir() {
    if (mapped_) munmap(mapped_, sizeof(ScreenDevice));
}

ScreenDevice& DeviceDir::screen() {
    if (mapped_) return *mapped_;
    char error[256] = "";
    mapped_ = screen_device_map(device.c_str(), error, sizeof error);
    if (mapped_) return *mapped_;
    ADD_FAILURE() << device << ": " << error;
    if (!spare_) spare_ = std::make_unique<ScreenDevice>();
    return *spare_;
}

ProcessOptions DeviceDir::options(const std::string& input) const {
    return {.cwd = dir.path, .env = {{"PC98_SCREEN", device}}, .input = input, .close_stdin = input.empty()};
}

ProcessResult DeviceDir::run(const std::string& program, const std::vector<std::string>& args,
                             const std::string& input) const {
    return run_process(program, args, options(input));
}
