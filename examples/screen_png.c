/* Writes the screen a .ZRV or .P file leaves as a 640 x 400 PNG, with libpng. */
#include <zrvl/zrvl.h>

#include <png.h>
#include <stdio.h>

int main(int argc, char **argv) {
    static uint8_t bytes[1 << 22], rgba[ZRVL_SCREEN_WIDTH * ZRVL_SCREEN_HEIGHT * 4];
    FILE *file = argc == 3 ? fopen(argv[1], "rb") : NULL;
    if (!file) return fprintf(stderr, "usage: screen_png FILE.ZRV|FILE.P OUT.png\n"), 2;
    const size_t size = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    zrvl_ctx *ctx = zrvl_ctx_new();
    zrvl_error err = zrvl_open(ctx, bytes, size, zrvl_kind_of_name(argv[1]));
    while (err == ZRVL_OK) err = zrvl_next_picture(ctx);
    if (err == ZRVL_END) err = zrvl_render(ctx, ZRVL_FORMAT_RGBA8, ZRVL_SHAPE_SQUARE, 1, 0, rgba, sizeof rgba);
    zrvl_ctx_free(ctx);
    if (err != ZRVL_OK) return fprintf(stderr, "%s: %s\n", argv[1], zrvl_strerror(err)), 1;
    png_image image = {.version = PNG_IMAGE_VERSION, .width = ZRVL_SCREEN_WIDTH, .height = ZRVL_SCREEN_HEIGHT,
                       .format = PNG_FORMAT_RGBA};
    if (!png_image_write_to_file(&image, argv[2], 0, rgba, 0, NULL))
        return fprintf(stderr, "%s: %s\n", argv[2], image.message), 1;
    return 0;
}
