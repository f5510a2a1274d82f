// PNG input of 16-colour pictures through libpng: indexed, or true colour with few colours.
#include "common/png_io.h"
#include "common/png_failure.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr uint32_t kMaxSide = 4096;  // far beyond any picture of the screen; bounds the memory

// What the header and the ancillary chunks before the pixels say.
struct PngLayout {
    uint32_t width, height;
    int bit_depth, color_type;
    bool transparent_color;  // a tRNS chunk on a true-colour image
    int palette_count;
    png_color palette[PNG_MAX_PALETTE_LENGTH];
    bool has_offset;
    png_int_32 offset_x, offset_y;
};

// True for the layouts whose pixels are read: indexed of any depth, 8-bit RGB and RGBA.
bool readable(const PngLayout& l) {
    if (l.color_type == PNG_COLOR_TYPE_PALETTE) return true;
    return (l.color_type == PNG_COLOR_TYPE_RGB || l.color_type == PNG_COLOR_TYPE_RGB_ALPHA) &&
           l.bit_depth == 8 && !l.transparent_color;
}

// Reads the layout and, when readable, the rows (indices one a byte, or 3/4 bytes a pixel)
// into `data`. Only plain data and the caller's vectors live here, as longjmp leaves this frame.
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
    layout.bit_depth = png_get_bit_depth(png, info);
    layout.color_type = png_get_color_type(png, info);
    layout.transparent_color = layout.color_type != PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS);
    layout.palette_count = 0;
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &layout.palette_count))
        std::memcpy(layout.palette, palette, sizeof(png_color) * layout.palette_count);
    int unit = 0;
    layout.has_offset = png_get_oFFs(png, info, &layout.offset_x, &layout.offset_y, &unit) && unit == PNG_OFFSET_PIXEL;
    if (readable(layout)) {
        if (layout.color_type == PNG_COLOR_TYPE_PALETTE) png_set_packing(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const size_t row_bytes = png_get_rowbytes(png, info);
        data.resize(row_bytes * layout.height);
        rows.resize(layout.height);
        for (uint32_t y = 0; y < layout.height; ++y) rows[y] = data.data() + row_bytes * y;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Why a layout is not read, in words.
std::string refusal(const PngLayout& l) {
    if (l.color_type == PNG_COLOR_TYPE_GRAY || l.color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        return "greyscale PNG; need an indexed or RGB PNG of at most 16 colours";
    if (l.bit_depth != 8) return "16-bit samples; need 8-bit RGB or an indexed PNG";
    return "RGB PNG with a transparent colour; need opaque pixels";
}

// Indices from an indexed image's rows.
bool take_indexed(const PngLayout& l, const std::vector<uint8_t>& data, IndexedImage& image, std::string& error) {
    if (l.palette_count > 16) {
        error = "indexed PNG with " + std::to_string(l.palette_count) + " palette entries; at most 16";
        return false;
    }
    for (uint8_t index : data) {
        if (index >= l.palette_count) {
            error = "pixel index " + std::to_string(index) + " outside the palette";
            return false;
        }
    }
    image.pixels = data;
    for (int i = 0; i < l.palette_count; ++i) image.colors.push_back({l.palette[i].red, l.palette[i].green, l.palette[i].blue});
    return true;
}

// Indices in order of first appearance from true-colour rows.
bool take_true_color(const PngLayout& l, const std::vector<uint8_t>& data, IndexedImage& image, std::string& error) {
    const size_t step = l.color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    std::map<std::array<uint8_t, 3>, uint8_t> index_of;
    image.pixels.reserve(data.size() / step);
    for (size_t i = 0; i + step <= data.size(); i += step) {
        if (step == 4 && data[i + 3] != 255) {
            error = "RGBA PNG with transparent pixels; need opaque pixels";
            return false;
        }
        const std::array<uint8_t, 3> rgb = {data[i], data[i + 1], data[i + 2]};
        auto found = index_of.find(rgb);
        if (found == index_of.end()) {
            if (image.colors.size() == 16) {
                error = "PNG with more than 16 colours";
                return false;
            }
            found = index_of.emplace(rgb, static_cast<uint8_t>(image.colors.size())).first;
            image.colors.push_back(rgb);
        }
        image.pixels.push_back(found->second);
    }
    return true;
}

}  // namespace

bool read_png_16(const std::string& path, IndexedImage& image, std::string& error) {
    image = IndexedImage{};
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    png_byte signature[8] = {};
    const bool is_png = std::fread(signature, 1, 8, in) == 8 && png_sig_cmp(signature, 0, 8) == 0;
    std::rewind(in);
    if (!is_png) {
        std::fclose(in);
        error = "not a PNG file";
        return false;
    }
    PngLayout layout{};
    std::vector<uint8_t> data;
    std::vector<png_bytep> rows;
    PngFailure failure{};
    const bool read = read_png_stream(in, layout, data, rows, failure);
    std::fclose(in);
    if (!read) {
        error = std::string("bad PNG: ") + failure.message;
        return false;
    }
    if (!readable(layout)) {
        error = refusal(layout);
        return false;
    }
    image.width = static_cast<int>(layout.width);
    image.height = static_cast<int>(layout.height);
    if (layout.has_offset) image.offset_x = layout.offset_x, image.offset_y = layout.offset_y;
    const bool taken = layout.color_type == PNG_COLOR_TYPE_PALETTE ? take_indexed(layout, data, image, error)
                                                                   : take_true_color(layout, data, image, error);
    if (!taken) image = IndexedImage{};
    return taken;
}
