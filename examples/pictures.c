/* Prints every picture of a .ZRV or .P file: its kind, its rectangle, whether it is whole. */
#include <zrvl/zrvl.h>

#include <stdio.h>

int main(int argc, char **argv) {
    static uint8_t bytes[1 << 22];
    FILE *file = argc == 2 ? fopen(argv[1], "rb") : NULL;
    if (!file) return fprintf(stderr, "usage: pictures FILE.ZRV|FILE.P\n"), 2;
    const size_t size = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    zrvl_ctx *ctx = zrvl_ctx_new();
    zrvl_error err = zrvl_open(ctx, bytes, size, zrvl_kind_of_name(argv[1]));
    while (err == ZRVL_OK && (err = zrvl_next_picture(ctx)) == ZRVL_OK) {
        zrvl_kind kind;
        zrvl_rect r;
        int32_t whole;
        zrvl_picture_kind(ctx, &kind);
        zrvl_picture_rect(ctx, &r);
        zrvl_picture_whole(ctx, &whole);
        printf("kind %d: %d x %d at %d,%d%s\n", kind, r.width, r.height, r.x, r.y, whole ? "" : " (cut)");
    }
    zrvl_ctx_free(ctx);
    if (err != ZRVL_END) return fprintf(stderr, "%s: %s\n", argv[1], zrvl_strerror(err)), 1;
    return 0;
}
