#include "support/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// Keeps libpng's message and jumps back to the call's setjmp.
void on_error(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    longjmp(png_jmpbuf(png), 1);
}

// The samples packed into rows: high bits first below 8 bits, big-endian at 16.
std::vector<uint8_t> packed_rows(const PngInput& input, size_t& row_bytes) {
    const int channels = input.color_type == PNG_COLOR_TYPE_RGB ? 3 : input.color_type == PNG_COLOR_TYPE_RGBA ? 4
                         : input.color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    const size_t row_samples = static_cast<size_t>(input.width) * channels;
    row_bytes = (row_samples * input.bit_depth + 7) / 8;
    std::vector<uint8_t> rows(row_bytes * input.height, 0);
    for (int y = 0; y < input.height; ++y) {
        for (size_t i = 0; i < row_samples; ++i) {
            const int v = input.samples[y * row_samples + i];
            uint8_t* row = rows.data() + y * row_bytes;
            if (input.bit_depth == 16) {
                row[2 * i] = static_cast<uint8_t>(v >> 8), row[2 * i + 1] = static_cast<uint8_t>(v);
            } else if (input.bit_depth == 8) {
                row[i] = static_cast<uint8_t>(v);
            } else {
                const size_t bit = i * input.bit_depth;
                row[bit / 8] |= static_cast<uint8_t>(v << (8 - input.bit_depth - bit % 8));
            }
        }
    }
    return rows;
}

}  // namespace

std::string write_png_input(const std::string& path, const PngInput& input) {
    size_t row_bytes = 0;
    std::vector<uint8_t> data = packed_rows(input, row_bytes);
    std::vector<png_bytep> rows;
    for (int y = 0; y < input.height; ++y) rows.push_back(data.data() + y * row_bytes);
    std::vector<png_color> palette;
    for (const auto& c : input.palette) palette.push_back({c[0], c[1], c[2]});
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return "cannot create " + path;
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return error;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, input.width, input.height, input.bit_depth, input.color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (input.offset) png_set_oFFs(png, info, (*input.offset)[0], (*input.offset)[1], PNG_OFFSET_PIXEL);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return "";
}

PngChunks read_png_chunks(const std::string& path) {
    PngChunks chunks;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        chunks.error = "cannot open " + path;
        return chunks;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &chunks.error, on_error, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        return chunks;
    }
    png_init_io(png, in);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    chunks.width = static_cast<int>(png_get_image_width(png, info));
    chunks.height = static_cast<int>(png_get_image_height(png, info));
    png_int_32 ox = 0, oy = 0;
    if (png_get_oFFs(png, info, &ox, &oy, &chunks.offset_unit)) chunks.offset = {{ox, oy}};
    png_uint_32 px = 0, py = 0;
    if (png_get_pHYs(png, info, &px, &py, &chunks.pixels_per_unit_unit)) chunks.pixels_per_unit = {{px, py}};
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) chunks.texts[texts[i].key] = std::string(texts[i].text, texts[i].text_length ? texts[i].text_length : texts[i].itxt_length);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return chunks;
}

bool read_png_rgb(const std::string& path, RgbPicture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height);
    for (size_t i = 0; i < out.rgb.size(); ++i) out.rgb[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return true;
}
