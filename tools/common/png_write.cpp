// Indexed PNG output: 4-bit palette images through libpng, replaced atomically.
#include "common/png_io.h"
#include "common/file_replace.h"
#include "common/png_failure.h"

#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Appends what libpng writes to the byte vector given as its io pointer.
void append_bytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Nothing to flush in memory (libpng's default would take the io pointer for a FILE).
void flush_nothing(png_structp) {}

// Encodes the packed rows (two pixels a byte, the left one high) into `out`.
// Only plain data lives in this frame, as longjmp leaves it.
bool encode_png(std::vector<uint8_t>& out, int width, int height, const png_color* colors, int color_count,
                png_bytepp rows, PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, append_bytes, flush_nothing);
    png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colors, color_count);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string& error) {
    const size_t pixel_count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != pixel_count) {
        error = "bad image size";
        return false;
    }
    if (image.colors.empty() || image.colors.size() > 16) {
        error = "an indexed PNG needs 1 to 16 colours";
        return false;
    }
    std::vector<png_color> colors;
    for (const auto& c : image.colors) colors.push_back({c[0], c[1], c[2]});
    const size_t row_bytes = (static_cast<size_t>(image.width) + 1) / 2;
    std::vector<png_byte> packed(row_bytes * image.height, 0);
    for (size_t i = 0; i < pixel_count; ++i) {
        const uint8_t index = image.pixels[i];
        if (index >= colors.size()) {
            error = "pixel index outside the palette";
            return false;
        }
        const size_t x = i % image.width, y = i / image.width;
        packed[y * row_bytes + x / 2] |= (x % 2) ? index : static_cast<png_byte>(index << 4);
    }
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) rows[y] = packed.data() + y * row_bytes;

    PngFailure failure{};
    std::vector<uint8_t> bytes;
    if (!encode_png(bytes, image.width, image.height, colors.data(), static_cast<int>(colors.size()), rows.data(),
                    failure)) {
        error = failure.message;
        return false;
    }
    if (path != "-") return replace_file(path, bytes.data(), bytes.size(), error);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
