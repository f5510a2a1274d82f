// Snapshots of the viewer: what the window shows as the next free pc98view-NNN.png.
#include "snapshot.h"

#include "png/png_io.h"
#include "render/pixel_shape.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxSnapshots = 999;

// Claims a fresh file under the name, so that no other file of that name is ever replaced.
bool claim_name(const std::string& name, bool& taken) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    taken = fd < 0 && errno == EEXIST;
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

Status save_snapshot(int width, int height, const std::vector<uint8_t>& rgb, std::string& name) {
    IndexedImage form;
    form.width = width;
    form.height = height;
    set_pixel_shape(form, PS_SQUARE);  // the window's own pixels, whatever shape it shows
    for (int n = 1; n <= kMaxSnapshots; ++n) {
        char candidate[32];
        std::snprintf(candidate, sizeof candidate, "pc98view-%03d.png", n);
        bool taken = false;
        if (!claim_name(candidate, taken)) {
            if (taken) continue;
            return failed(std::string(candidate) + ": " + std::strerror(errno));
        }
        name = candidate;
        const Status written = write_rgb_png(name, form, rgb);
        if (written.ok()) return written;
        unlink(name.c_str());
        return failed(name + ": " + written.error);
    }
    return failed("pc98view-001.png to pc98view-999.png all exist");
}
