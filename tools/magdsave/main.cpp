// magdsave: saves an area of the screen device as a 16-colour MAG file, with the
// palette from the ".RGB" file beside it. Run by zrvl under -M.
#include "common/screen_image.h"
#include "mag_encode.h"
#include "pc98/device_file.h"
#include "saver_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the bytes to a temporary file beside `path` and renames it into place, so
// that an earlier file of that name is only ever replaced by a whole one.
bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    const size_t slash = path.rfind('/');
    std::string temp = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + ".magdsave-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode of an ordinary new file.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    if (!ok) error = std::strerror(errno);
    if (close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    SaverCommand command;
    if (!parse_saver_command(argc, argv, command)) {
        std::fputs("usage: magdsave -sX1,Y1,X2,Y2 NAME.MAG\n"
                   "  saves the screen area from (X1,Y1) to (X2,Y2), inclusive, as a MAG file\n"
                   "  in the palette of NAME.RGB (or of the palette registers without one)\n",
                   stderr);
        return 2;
    }
    const std::string area = argv[1];
    if (!clip_to_screen(command)) {
        std::fprintf(stderr, "magdsave: the area %s lies off the screen; %s not written\n", area.c_str() + 2,
                     command.name.c_str());
        return 1;
    }
    // MAG keeps whole bytes of 8 pixels.
    command.x1 &= ~7;
    command.x2 |= 7;

    const ScreenDevice& s = *screen_device_map_or_exit();
    const Palette palette = saver_palette(s, command.name);
    const IndexedImage image = screen_area_image(s, command.x1, command.y1, command.x2, command.y2, palette);
    std::string error;
    if (!write_whole_file(command.name, mag_encode(image, command.x1, command.y1), error)) {
        std::fprintf(stderr, "magdsave: cannot write %s: %s\n", command.name.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
