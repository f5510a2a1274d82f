// Following the device path: which file is mapped, and whether the path still names it.
#include "device_watch.h"

#include "host/device_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace {

constexpr int kMapAttempts = 3;

// The file the path names now; false when there is none (or it cannot be seen).
bool file_at(const std::string& path, struct stat& st) { return stat(path.c_str(), &st) == 0; }

}  // namespace

Status watch_device(const std::string& path, WatchedDevice& device) {
    for (int attempt = 0; attempt < kMapAttempts; ++attempt) {
        // The file the path names before and after the mapping: the same one, so that is the file mapped.
        struct stat before, after;
        const bool seen = file_at(path, before);
        ScreenDevice* writable = nullptr;
        const ScreenDevice* shown = nullptr;
        Status mapped = screen_device_map(path.c_str(), writable);
        if (mapped.ok()) shown = writable;
        else mapped = screen_device_map_read_only(path.c_str(), shown);
        if (!mapped.ok()) return failed("screen device " + path + ": " + mapped.error);
        // (When there was none before, the mapping made the one there now.)
        if (file_at(path, after) && (!seen || (before.st_ino == after.st_ino && before.st_dev == after.st_dev))) {
            device = {path, shown, writable ? &writable->keys : nullptr, after.st_dev, after.st_ino};
            return succeeded();
        }
        munmap(const_cast<ScreenDevice*>(shown), sizeof(ScreenDevice));
    }
    return failed("screen device " + path + ": the path kept changing while it was opened");
}

bool device_moved(const WatchedDevice& device) {
    struct stat st;
    return !file_at(device.path, st) || st.st_ino != device.file_inode || st.st_dev != device.file_device;
}

void unwatch_device(WatchedDevice& device) {
    if (device.screen) munmap(const_cast<ScreenDevice*>(device.screen), sizeof(ScreenDevice));
    device.screen = nullptr;
    device.keys = nullptr;
}
