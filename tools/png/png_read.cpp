// PNG input of 16-colour pictures through libpng: indexed pictures as they are, any other
// expanded by libpng's transforms to 8-bit RGBA and numbered by colour.
#include "png/png_io.h"

#include "png/png_failure.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr uint32_t kMaxSide = 4096;  // far beyond any picture of the screen; bounds the memory
constexpr int kMaxColors = 16;

// What the header and the ancillary chunks before the pixels say.
struct PngLayout {
    uint32_t width, height;
    bool indexed;
    int palette_count;
    png_color palette[PNG_MAX_PALETTE_LENGTH];
    bool has_offset;
    png_int_32 offset_x, offset_y;
    size_t row_bytes;
};

// Reads the layout and the rows into `data`: one index a byte for an indexed picture,
// else four bytes (red, green, blue, alpha) a pixel. Only plain data and the caller's
// vectors live here, as longjmp leaves this frame.
bool read_png_stream(FILE* in, PngLayout& layout, std::vector<uint8_t>& data, std::vector<png_bytep>& rows,
                     PngFailure& failure) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_init_io(png, in);
    png_read_info(png, info);
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    layout.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    layout.palette_count = 0;
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &layout.palette_count))
        std::memcpy(layout.palette, palette, sizeof(png_color) * layout.palette_count);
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
    return true;
}

// Numbers the colours in order of first appearance; refuses transparent pixels and more
// than 16 colours, with the count.
class ColorNumbering {
public:
    explicit ColorNumbering(IndexedImage& image) : image_(image) {}
    // Takes one pixel's colour; false once it is transparent.
    bool take(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
        if (alpha != 255) return false;
        const auto [found, added] = index_of_.try_emplace({red, green, blue}, index_of_.size());
        if (added && index_of_.size() <= kMaxColors) image_.colors.push_back({red, green, blue});
        image_.pixels.push_back(static_cast<uint8_t>(found->second));
        return true;
    }
    // Fails with the count when there were more than 16 colours.
    Status few_enough() const {
        if (index_of_.size() <= kMaxColors) return succeeded();
        return failed("PNG with " + std::to_string(index_of_.size()) +
                      " colours; at most 16 (reduce them first, for example: convert in.png -colors 16 out.png)");
    }

private:
    IndexedImage& image_;
    std::map<std::array<uint8_t, 3>, size_t> index_of_;
};

// Indices from an indexed image's rows: as they are when all lie in 0..15, else by colour.
Status take_indexed(const PngLayout& l, const std::vector<uint8_t>& data, IndexedImage& image) {
    uint8_t highest = 0;
    for (uint8_t index : data) highest = index > highest ? index : highest;
    if (highest >= l.palette_count) return failed("pixel index " + std::to_string(highest) + " outside the palette");
    if (highest < kMaxColors) {
        image.own_indices = true;
        image.pixels = data;
        for (int i = 0; i < l.palette_count && i < kMaxColors; ++i)
            image.colors.push_back({l.palette[i].red, l.palette[i].green, l.palette[i].blue});
        return succeeded();
    }
    ColorNumbering numbering(image);
    for (uint8_t index : data) numbering.take(l.palette[index].red, l.palette[index].green, l.palette[index].blue, 255);
    return numbering.few_enough();
}

// Indices by colour from 8-bit RGBA rows.
Status take_rgba(const PngLayout& l, const std::vector<uint8_t>& data, IndexedImage& image) {
    if (l.row_bytes != static_cast<size_t>(l.width) * 4) return failed("PNG layout not expanded to RGBA");
    ColorNumbering numbering(image);
    image.pixels.reserve(data.size() / 4);
    for (size_t i = 0; i + 4 <= data.size(); i += 4)
        if (!numbering.take(data[i], data[i + 1], data[i + 2], data[i + 3]))
            return failed("PNG with transparent pixels; need opaque pixels");
    return numbering.few_enough();
}

}  // namespace

Status read_png_16(const std::string& path, IndexedImage& image) {
    image = IndexedImage{};
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return failed(std::strerror(errno));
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
    const bool read = read_png_stream(in, layout, data, rows, failure);
    std::fclose(in);
    if (!read) return failed(std::string("bad PNG: ") + failure.message);
    image.width = static_cast<int>(layout.width);
    image.height = static_cast<int>(layout.height);
    image.has_offset = layout.has_offset;
    if (layout.has_offset) image.offset_x = layout.offset_x, image.offset_y = layout.offset_y;
    Status taken = layout.indexed ? take_indexed(layout, data, image) : take_rgba(layout, data, image);
    if (!taken.ok()) image = IndexedImage{};
    return taken;
}
