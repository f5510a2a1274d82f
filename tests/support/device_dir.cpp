#include "support/device_dir.h"

#include "host/device_file.h"
#include "support/child.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

ScreenDevice* map_device_file(const std::string& path, std::string& error) {
    ScreenDevice* s = nullptr;
    error = screen_device_map(path.c_str(), s).error;
    return s;
}

DeviceDir::~DeviceDir() {
    if (mapped_) munmap(mapped_, sizeof(ScreenDevice));
}

ScreenDevice& DeviceDir::screen() {
    if (mapped_) return *mapped_;
    const Status mapped = screen_device_map(device.c_str(), mapped_);
    if (mapped.ok()) return *mapped_;
    ADD_FAILURE() << device << ": " << mapped.error;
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

bool loader_waits(const ScreenDevice& s) {
    const uint32_t waiter = __atomic_load_n(&s.key_waiter, __ATOMIC_SEQ_CST);
    return waiter != 0 && key_queue_count(s.keys) == 0 && blocked_polling(static_cast<pid_t>(waiter));
}
