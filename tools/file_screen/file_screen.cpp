// A picture file's pictures on a screen of its own, as the loader shows them under -C.
#include "file_screen/file_screen.h"

#include "base/picture_format.h"
#include "core/core.h"
#include "load/graphics_screen.h"
#include "mag_image/mag_image.h"
#include "render/pixel_shape.h"

#include <algorithm>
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

// The most plane bytes one ZRV command puts: a pair command's 511 pairs.
constexpr int64_t kZrvMostCommandBytes = 2 * kZrvMaxCount;
// The most plane bytes one body byte can put: a fill to the foot, which stores each of a
// plane's offsets congruent modulo 16 at most once.
constexpr int64_t kZrvMostBytesPerByte = kPlaneStorageBytes / 16;

// The plane bytes a picture's body can write, with `bytes_left` in the file from its body
// on. A ZRV walk puts one byte a step through its columns, planes and rows (one row when
// its foot, 16-bit, is not below its top), and its last command may run on past its last
// column; nothing when its width is 0 or less or its end passes column 32,767. A walk
// whose last command can carry it past that column comes round again, so it is bounded
// by its bytes alone. Beta and raw bodies write a plane byte for each byte of data at
// most, counted as their area.
int64_t covered_plane_bytes(const Picture& picture, int32_t bytes_left) {
    if (picture.width <= 0) return 0;
    if (picture.image_type != kImageZrv && picture.image_type != kImageZrvPalette)
        return picture.height <= 0 ? 0 : int64_t{picture.width} * picture.height * kPlaneCount;
    const int right = picture.x0 + picture.width;
    if (right > INT16_MAX) return 0;
    const int rows = std::max(static_cast<int16_t>(picture.y0 + picture.height) - picture.y0, 1);
    if (right + (kZrvMostCommandBytes - 1) / (kPlaneCount * rows) > INT16_MAX)
        return int64_t{bytes_left} * kZrvMostBytesPerByte;
    return int64_t{picture.width} * rows * kPlaneCount + kZrvMostCommandBytes;
}

// Shows the file's pictures on the screen, first switched on and cleared as -C does.
Status show_pictures(PictureFile& file, ScreenDevice& s) {
    const Settings settings;  // the loader's defaults
    graphics_start(s);
    graphics_clear(s);
    int64_t covered = 0;
    bool whole = false;
    while (picture_file_next(file, settings)) {
        covered += covered_plane_bytes(file.picture, file.input.bytes_left);
        if (covered > kDesktopPlaneBytes)
            return failed("its pictures cover more than " + std::to_string(kDesktopScreens) + " screens");
        picture_file_draw(file, settings, s);
        whole = whole || file.drawn.complete;
    }
    if (!whole) return failed("no whole picture: the file ends within its first");
    return succeeded();
}

}  // namespace

Status file_screen_check(const uint8_t* bytes, size_t size) {
    if (size == 0) return failed("empty file");
    if (size > kDesktopInputBytes) return failed(kDesktopTooLarge);
    if (is_mag_file(bytes, size)) return succeeded();  // read whole by the MAG reader
    if (!starts_with_picture(bytes, size))
        return failed("no picture: neither a header nor a whole raw tile at its start");
    return succeeded();
}

Status file_screen_image(const uint8_t* bytes, size_t size, IndexedImage& image) {
    if (Status checked = file_screen_check(bytes, size); !checked.ok()) return checked;
    if (is_mag_file(bytes, size)) return mag_image(bytes, size, image);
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
