// A picture file's pictures on a screen of its own, as the loader shows them under -C.
#include "file_screen/file_screen.h"

#include "base/picture_format.h"
#include "core/core.h"
#include "load/graphics_screen.h"
#include "mag_image/mag_image.h"
#include "render/pixel_shape.h"

#include <memory>
#include <new>
#include <string>

namespace {

// True when the file starts with a picture: a zrv or beta header, or a whole raw tile.
// Shorter headerless bytes are no picture file at all, though the loader would draw them.
bool starts_with_picture(const uint8_t* bytes, size_t size) {
    return size >= static_cast<size_t>(kTileBytes) || (size >= sizeof kZrvTag && is_zrv_header(bytes)) ||
           (size >= sizeof kBetaTag && is_beta_header(bytes));
}

// The plane bytes a picture's body walks over: its columns and lines in all four planes.
int64_t covered_plane_bytes(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return 0;
    return int64_t{picture.width} * picture.height * kPlaneCount;
}

// Shows the file's pictures on the screen, first switched on and cleared as -C does.
Status show_pictures(PictureFile& file, ScreenDevice& s) {
    const Settings settings;  // the loader's defaults
    graphics_start(s);
    graphics_clear(s);
    int64_t covered = 0;
    while (picture_file_next(file, settings)) {
        covered += covered_plane_bytes(file.picture);
        if (covered > kDesktopPlaneBytes)
            return failed("its pictures cover more than " + std::to_string(kDesktopScreens) + " screens");
        picture_file_draw(file, settings, s);
    }
    return succeeded();
}

}  // namespace

Status file_screen_image(const uint8_t* bytes, size_t size, IndexedImage& image) {
    if (size == 0) return failed("empty file");
    if (size > kDesktopInputBytes) return failed(kDesktopTooLarge);
    if (is_mag_file(bytes, size)) return mag_image(bytes, size, image);
    if (!starts_with_picture(bytes, size))
        return failed("no picture: neither a header nor a whole raw tile at its start");
    std::unique_ptr<ScreenDevice> screen(new (std::nothrow) ScreenDevice());
    PictureFile file;
    if (!screen || !picture_file_open(file, bytes, size)) return failed("out of memory");
    screen_power_on(*screen);
    const Status shown = show_pictures(file, *screen);
    picture_file_close(file);
    if (!shown.ok()) return shown;
    image = screen_picture(*screen, PictureLayers{});
    set_pixel_shape(image, PS_SQUARE);
    return succeeded();
}
