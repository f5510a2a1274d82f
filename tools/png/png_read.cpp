// PNG input through libpng: indexed pictures as indices into their palette, any other
// expanded by libpng's transforms to 8-bit RGBA.
#include "png/png_io.h"

#include "png/colour_match.h"
#include "png/png_failure.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// What the header and the ancillary chunks before the pixels say.
struct PngLayout {
    uint32_t width, height;
    bool indexed;
    int palette_count;
    png_color palette[PNG_MAX_PALETTE_LENGTH];
    int alpha_count;  // entries with a tRNS alpha, from entry 0 on
    png_byte alpha[PNG_MAX_PALETTE_LENGTH];
    bool has_offset;
    png_int_32 offset_x, offset_y;
    size_t row_bytes;
};

// How a read ended.
enum class StreamRead { kRead, kBad, kTooLarge };

// Reads the layout and the rows into `data`: one index a byte for an indexed picture,
// else four bytes (red, green, blue, alpha) a pixel. A picture beyond the limits is
// refused from its header, with its size in the layout. Only plain data and the caller's
// vectors live here, as longjmp leaves this frame.
StreamRead read_png_stream(FILE* in, png_uint_32 max_width, png_uint_32 max_height, PngLayout& layout,
                           std::vector<uint8_t>& data, std::vector<png_bytep>& rows, PngFailure& failure) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return StreamRead::kBad;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return StreamRead::kBad;
    }
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_init_io(png, in);
    png_read_info(png, info);
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    if (layout.width > max_width || layout.height > max_height) {
        png_destroy_read_struct(&png, &info, nullptr);
        return StreamRead::kTooLarge;
    }
    layout.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    layout.palette_count = 0;
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &layout.palette_count))
        std::memcpy(layout.palette, palette, sizeof(png_color) * layout.palette_count);
    layout.alpha_count = 0;
    png_bytep alpha = nullptr;
    if (layout.indexed && png_get_tRNS(png, info, &alpha, &layout.alpha_count, nullptr) && alpha)
        std::memcpy(layout.alpha, alpha, static_cast<size_t>(layout.alpha_count));
    int unit = 0;
    layout.has_offset = png_get_oFFs(png, info, &layout.offset_x, &layout.offset_y, &unit) && unit == PNG_OFFSET_PIXEL;
    if (layout.indexed) {
        png_set_packing(png);
    } else {
        png_set_expand(png);  // low-depth grey to 8 bits, a transparent colour to alpha
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout.row_bytes = png_get_rowbytes(png, info);
    data.resize(layout.row_bytes * layout.height);
    rows.resize(layout.height);
    for (uint32_t y = 0; y < layout.height; ++y) rows[y] = data.data() + layout.row_bytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return StreamRead::kRead;
}

// The colours from the rows that read_png_stream gave.
Status take_pixels(const PngLayout& l, std::vector<uint8_t>& data, PngColours& png) {
    const size_t pixel_bytes = l.indexed ? 1 : 4;
    if (l.row_bytes != static_cast<size_t>(l.width) * pixel_bytes) return failed("PNG layout not expanded as asked");
    if (l.indexed) {
        for (int n = 0; n < l.palette_count; ++n)
            png.palette.push_back({l.palette[n].red, l.palette[n].green, l.palette[n].blue,
                                   n < l.alpha_count ? l.alpha[n] : png_byte{255}});
        uint8_t highest = 0;
        for (uint8_t index : data) highest = index > highest ? index : highest;
        if (highest >= l.palette_count) return failed("pixel index " + std::to_string(highest) + " outside the palette");
    }
    png.pixels = std::move(data);
    return succeeded();
}

}  // namespace

Status read_png_colours(InputFd file, PngColours& png, int max_width, int max_height) {
    png = PngColours{};
    FILE* in = fdopen(file.get(), "rb");
    if (!in) return failed(std::strerror(errno));
    file.release();
    png_byte signature[8] = {};
    const bool is_png = std::fread(signature, 1, 8, in) == 8 && png_sig_cmp(signature, 0, 8) == 0;
    std::rewind(in);
    if (!is_png) {
        std::fclose(in);
        return failed("not a PNG file");
    }
    PngLayout layout{};
    std::vector<uint8_t> data;
    std::vector<png_bytep> rows;
    PngFailure failure{};
    const StreamRead read = read_png_stream(in, static_cast<png_uint_32>(max_width),
                                            static_cast<png_uint_32>(max_height), layout, data, rows, failure);
    std::fclose(in);
    if (read == StreamRead::kBad) return failed(std::string("bad PNG: ") + failure.message);
    if (read == StreamRead::kTooLarge)
        return failed(std::to_string(layout.width) + " x " + std::to_string(layout.height) + " pixels, larger than " +
                      std::to_string(max_width) + " x " + std::to_string(max_height));
    png.width = static_cast<int>(layout.width);
    png.height = static_cast<int>(layout.height);
    png.has_offset = layout.has_offset;
    if (layout.has_offset) png.offset_x = layout.offset_x, png.offset_y = layout.offset_y;
    png.indexed = layout.indexed;
    Status taken = take_pixels(layout, data, png);
    if (!taken.ok()) png = PngColours{};
    return taken;
}

Status read_png_16(const std::string& path, IndexedImage& image) {
    image = IndexedImage{};
    InputFd file;
    PngColours png;
    if (Status opened = open_input_file(path, {}, file); !opened.ok()) return opened;
    if (Status read = read_png_colours(std::move(file), png); !read.ok()) return read;
    size_t colour_count = 0;
    Status numbered = number_by_appearance(png, image, colour_count);
    if (numbered.ok() && colour_count > kPaletteEntries) numbered = failed(too_many_colours(colour_count));
    if (!numbered.ok()) image = IndexedImage{};
    return numbered;
}
