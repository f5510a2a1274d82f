#include "mag_image/mag_image.h"

#include "mag/mag_decoder.h"
#include "mag/mag_format.h"
#include "render/pixel_shape.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

bool is_mag_file(const uint8_t* bytes, size_t size) {
    return size >= sizeof kMagSignature && std::memcmp(bytes, kMagSignature, sizeof kMagSignature) == 0;
}

bool mag_picture_size(const uint8_t* bytes, size_t size, int& width, int& height) {
    MagPicture picture;
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        mag_read_header(bytes, static_cast<int32_t>(size), picture))
        return false;
    width = picture.width, height = picture.height;
    return true;
}

Status mag_image(const uint8_t* bytes, size_t size, IndexedImage& image) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return failed("larger than 2 GiB");
    const int32_t length = static_cast<int32_t>(size);
    MagPicture picture;
    if (const char* why = mag_read_header(bytes, length, picture)) return failed(why);
    IndexedImage read;
    read.width = picture.width;
    read.height = picture.height;
    try {
        read.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    } catch (const std::bad_alloc&) {
        return failed("out of memory");
    }
    if (const char* why = mag_decode_pixels(bytes, length, picture, read.pixels.data())) return failed(why);
    for (int n = 0; n < kPaletteEntries; ++n)
        read.colors.push_back({picture.palette.rgb[3 * n], picture.palette.rgb[3 * n + 1], picture.palette.rgb[3 * n + 2]});
    read.has_offset = true;
    read.offset_x = picture.x;
    read.offset_y = picture.y;
    set_pixel_shape(read, PS_SQUARE);
    image = std::move(read);
    return succeeded();
}
