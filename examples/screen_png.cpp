// Writes the screen a .ZRV or .P file leaves as a 640 x 400 PNG, with libpng.
#include <zrvl/zrvl.hpp>

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return std::fprintf(stderr, "usage: screen_png FILE.ZRV|FILE.P OUT.png\n"), 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    zrvl::context ctx;
    zrvl::error err = ctx.open(bytes, zrvl::kind_of_name(argv[1]));
    while (err == ZRVL_OK) err = ctx.next_picture();
    std::vector<uint8_t> rgba(zrvl::size_of_render(ZRVL_FORMAT_RGBA8, ZRVL_SHAPE_SQUARE, 1).bytes);
    if (err == ZRVL_END) err = ctx.render(ZRVL_FORMAT_RGBA8, ZRVL_SHAPE_SQUARE, 1, 0, rgba);
    if (err != ZRVL_OK) return std::fprintf(stderr, "%s: %s\n", argv[1], zrvl::message(err).data()), 1;
    png_image image{};
    image.version = PNG_IMAGE_VERSION, image.width = ZRVL_SCREEN_WIDTH, image.height = ZRVL_SCREEN_HEIGHT;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[2], 0, rgba.data(), 0, nullptr))
        return std::fprintf(stderr, "%s: %s\n", argv[2], image.message), 1;
    return 0;
}
