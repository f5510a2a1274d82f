/* libzrvl: the pictures of .ZRV and .P files as the PC-9801 showed them, on a screen
 * held in memory.
 *
 * A context (zrvl_ctx) holds a 640 x 400, 16-colour screen, the options and the open
 * file. A file's pictures are drawn on that screen one at a time, each over what the
 * ones before left, as the loader draws them; after each picture the context tells its
 * kind, rectangle, palettes and pixels, and the whole screen can be rendered.
 *
 *   zrvl_ctx *ctx = zrvl_ctx_new();
 *   zrvl_open(ctx, bytes, size, ZRVL_FILE_P);
 *   while (zrvl_next_picture(ctx) == ZRVL_OK) { ... zrvl_picture_rect(ctx, &rect) ... }
 *   zrvl_render(ctx, ZRVL_FORMAT_RGBA8, ZRVL_SHAPE_SQUARE, 1, 0, out, sizeof out);
 *   zrvl_ctx_free(ctx);
 *
 * Every function returns a zrvl_error (ZRVL_OK on success) unless it says otherwise;
 * zrvl_strerror gives its words. No function keeps global state, opens a file or prints:
 * contexts and encoders are independent of each other, each to be used by one thread at
 * a time. Palettes are 16 entries of red, green, blue, 48 bytes, each value 0..15 as the
 * palette registers hold it. Pixel rectangles are in screen pixels; x and width are
 * multiples of 8, as pictures are placed in byte columns of 8 pixels. */
#ifndef ZRVL_H
#define ZRVL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ZRVL_API __attribute__((visibility("default")))
#else
#define ZRVL_API
#endif

/* The ABI's version: the major number of libzrvl.so's soname. */
#define ZRVL_ABI_VERSION 1

/* The zeroed bytes that must follow borrowed bytes (zrvl_open_borrowed). */
#define ZRVL_PADDING 513
/* The screen's size at scale 1 with square pixels. */
#define ZRVL_SCREEN_WIDTH 640
#define ZRVL_SCREEN_HEIGHT 400
/* Colours of a rendered screen: 16 of the palette registers, then 8 of the text layer. */
#define ZRVL_GRAPHICS_COLOURS 16
#define ZRVL_COLOURS 24
#define ZRVL_PALETTE_BYTES 48
/* The largest integer scale of zrvl_render. */
#define ZRVL_MAX_SCALE 8

typedef enum zrvl_error {
    ZRVL_OK = 0,
    ZRVL_END = 1,          /* the walk is over: no further picture or step */
    ZRVL_EINVAL = 2,       /* a null handle or pointer, or an argument out of its range */
    ZRVL_ENOMEM = 3,       /* out of memory */
    ZRVL_ETOOBIG = 4,      /* more bytes than the loader can hold */
    ZRVL_ENOFILE = 5,      /* no file is open */
    ZRVL_ENOPICTURE = 6,   /* no picture of this file has been drawn yet */
    ZRVL_EOPTION = 7,      /* no option of that name */
    ZRVL_EVALUE = 8,       /* the option's value is out of its range */
    ZRVL_EBUFSIZE = 9,     /* the buffer is smaller than what is written into it */
    ZRVL_EPADDING = 10,    /* borrowed bytes not followed by ZRVL_PADDING zeroed bytes */
    ZRVL_EPLACEMENT = 11,  /* a rectangle outside the visible screen, or against the tile rule */
    ZRVL_ENOFONT = 12,     /* the text layer is asked for without glyphs */
    ZRVL_EFONT = 13,       /* the glyph text holds no glyph */
} zrvl_error;

/* Which file a picture file is: .ZRV or .P. After each picture of a .P file the loader
 * waits for a key (under its -K); after a .ZRV file's pictures only at the file's end. */
typedef enum zrvl_file_kind {
    ZRVL_FILE_UNKNOWN = 0,
    ZRVL_FILE_ZRV = 1,
    ZRVL_FILE_P = 2,
} zrvl_file_kind;

/* A picture's kind, as the loader's -I names it. */
typedef enum zrvl_kind {
    ZRVL_KIND_ZRV = 1,          /* ZRV body, no palette of its own: shown in the preset */
    ZRVL_KIND_ZRV_PALETTE = 2,  /* ZRV body with its own palette in its header */
    ZRVL_KIND_BETA = 3,         /* plane bytes as they are, shown in the preset */
    ZRVL_KIND_RAW_TILE = 4,     /* a headerless 112 x 128 tile, shown in preset 6 */
} zrvl_kind;

/* One step of a run, as the loader takes them under -K. */
typedef enum zrvl_step {
    ZRVL_STEP_PICTURE = 1,   /* a picture was drawn */
    ZRVL_STEP_KEY_WAIT = 2,  /* after each picture of a .P file: the loader waits for a key */
    ZRVL_STEP_FILE_END = 3,  /* every picture drawn: the loader waits for a key after each file */
} zrvl_step;

/* Which palette of the picture drawn last. */
typedef enum zrvl_palette {
    ZRVL_PALETTE_PICTURE = 1,  /* its own (ZRVL_KIND_ZRV_PALETTE) or the preset it is given, undimmed */
    ZRVL_PALETTE_SHOWN = 2,    /* the registers it is shown in: toned, unchanged with the palette off */
} zrvl_palette;

typedef enum zrvl_format {
    ZRVL_FORMAT_INDEXED8 = 1,  /* one byte a pixel, a colour index 0..23 (zrvl_render_colours) */
    ZRVL_FORMAT_RGBA8 = 2,     /* four bytes a pixel: red, green, blue, 255 */
} zrvl_format;

/* The shape of the screen's pixels in a render. */
typedef enum zrvl_shape {
    ZRVL_SHAPE_SQUARE = 0,  /* 1:1, 640 x 400 as the machine's monitors show it */
    ZRVL_SHAPE_4_3 = 1,     /* the 400 lines stretched to 480, a television's shape */
} zrvl_shape;

/* Flags of zrvl_render. */
#define ZRVL_RENDER_TEXT 1u  /* the text layer over the graphics (needs zrvl_set_font_hex) */

typedef struct zrvl_rect {
    int32_t x, y, width, height;
} zrvl_rect;

typedef struct zrvl_ctx zrvl_ctx;
typedef struct zrvl_encoder zrvl_encoder;

/* The words of an error code, a static string; never NULL. */
ZRVL_API const char *zrvl_strerror(zrvl_error err);
/* The library's version, the project's ("1.01"), a static string. */
ZRVL_API const char *zrvl_version(void);

/* A new context, its screen as at power-on; NULL without memory. The caller owns it. */
ZRVL_API zrvl_ctx *zrvl_ctx_new(void);
/* Frees the context, its screen and its copy of the open file; NULL is ignored. */
ZRVL_API void zrvl_ctx_free(zrvl_ctx *ctx);

/* Sets an option by name; it holds for the pictures drawn from then on.
 *   "tone"    0..100, default 100: percentage every palette value is scaled by (-Vn)
 *   "preset"  0..6, default 2: the palette of pictures without their own (-Pn)
 *   "palette" 1 default, 0: no palette reaches the registers (-P alone)
 *   "clear"   0 default, 1: the graphics planes are cleared as each file opens (-C) */
ZRVL_API zrvl_error zrvl_set_option(zrvl_ctx *ctx, const char *name, int32_t value);
/* An option's value into *value. */
ZRVL_API zrvl_error zrvl_get_option(zrvl_ctx *ctx, const char *name, int32_t *value);

/* Opens a file's bytes, copied: the caller keeps its buffer. The file open before is
 * closed; the screen keeps what it shows. The graphics screen is switched on and, with
 * "clear", cleared, as the loader does before each file. */
ZRVL_API zrvl_error zrvl_open(zrvl_ctx *ctx, const uint8_t *bytes, size_t size, zrvl_file_kind kind);
/* The same without a copy: bytes[0..size) followed by ZRVL_PADDING zeroed bytes stay the
 * caller's, read in place, and must outlive the file (until zrvl_close, the next open or
 * zrvl_ctx_free). */
ZRVL_API zrvl_error zrvl_open_borrowed(zrvl_ctx *ctx, const uint8_t *bytes, size_t size, zrvl_file_kind kind);
/* Closes the open file, if any; the screen keeps what it shows. */
ZRVL_API void zrvl_close(zrvl_ctx *ctx);
/* The screen back to its power-on state: planes and palette registers zero, graphics off,
 * the text screen blank with its cursor and function-key row shown. */
ZRVL_API zrvl_error zrvl_screen_reset(zrvl_ctx *ctx);

/* The run's next step into *step: a picture drawn, the key wait after it in a .P file,
 * then the file's end; ZRVL_END after that. */
ZRVL_API zrvl_error zrvl_next_step(zrvl_ctx *ctx, zrvl_step *step);
/* Draws the next picture, passing over the steps between; ZRVL_END once none is left. */
ZRVL_API zrvl_error zrvl_next_picture(zrvl_ctx *ctx);

/* Of the picture drawn last: its kind. */
ZRVL_API zrvl_error zrvl_picture_kind(zrvl_ctx *ctx, zrvl_kind *kind);
/* Its rectangle on the screen, in pixels. A picture whose width runs past the line's end
 * goes on at the left of the lines below, as the loader's plane offsets do. */
ZRVL_API zrvl_error zrvl_picture_rect(zrvl_ctx *ctx, zrvl_rect *rect);
/* Whether the file held all of it (1) or ended inside it (0), into *whole. */
ZRVL_API zrvl_error zrvl_picture_whole(zrvl_ctx *ctx, int32_t *whole);
/* One of its palettes into the caller's 48 bytes. */
ZRVL_API zrvl_error zrvl_picture_palette(zrvl_ctx *ctx, zrvl_palette which, uint8_t rgb[ZRVL_PALETTE_BYTES]);
/* Its pixels on the screen as colour indices 0..15, width x height bytes row by row,
 * into the caller's buffer of `size` bytes; ZRVL_EPLACEMENT when its rectangle leaves the
 * visible screen. */
ZRVL_API zrvl_error zrvl_picture_pixels(zrvl_ctx *ctx, uint8_t *pixels, size_t size);

/* Glyphs for the text layer, from GNU Unifont .hex text (copied): they replace those
 * given before. */
ZRVL_API zrvl_error zrvl_set_font_hex(zrvl_ctx *ctx, const char *hex, size_t size);
/* The size of a render: width and height in pixels and the bytes it takes. */
ZRVL_API zrvl_error zrvl_render_size(zrvl_format format, zrvl_shape shape, int32_t scale, int32_t *width,
                                     int32_t *height, size_t *size);
/* The screen: its graphics planes in the palette registers and, with flags
 * ZRVL_RENDER_TEXT, the text layer over them, at an integer scale 1..ZRVL_MAX_SCALE, into
 * the caller's buffer of `size` bytes, row by row. */
ZRVL_API zrvl_error zrvl_render(zrvl_ctx *ctx, zrvl_format format, zrvl_shape shape, int32_t scale, uint32_t flags,
                                uint8_t *out, size_t size);
/* The 8-bit red, green, blue of colour indices 0..23 of an indexed render, into the
 * caller's ZRVL_COLOURS * 3 bytes: the palette registers, then the text colours. */
ZRVL_API zrvl_error zrvl_render_colours(zrvl_ctx *ctx, uint8_t rgb[ZRVL_COLOURS * 3]);

/* A new encoder of one picture file; NULL without memory. The caller owns it. */
ZRVL_API zrvl_encoder *zrvl_encoder_new(void);
/* Frees the encoder and its bytes; NULL is ignored. */
ZRVL_API void zrvl_encoder_free(zrvl_encoder *enc);
/* Appends a picture of the kind: rect->width x rect->height colour indices 0..15 row by
 * row (copied), placed at rect->x, rect->y (x and width multiples of 8). A raw tile must
 * be 112 x 128 and lies where the loader puts the next tile: at x = y = -1, or at its
 * place given. `palette` is a ZRVL_KIND_ZRV_PALETTE picture's own (48 bytes), else NULL.
 * ZRVL_EPLACEMENT when the file could not hold the picture so; zrvl_encoder_message says why. */
ZRVL_API zrvl_error zrvl_encoder_add(zrvl_encoder *enc, zrvl_kind kind, const zrvl_rect *rect,
                                     const uint8_t *pixels, const uint8_t *palette);
/* The file's bytes so far: *bytes points into the encoder, valid until its next call. */
ZRVL_API zrvl_error zrvl_encoder_bytes(zrvl_encoder *enc, const uint8_t **bytes, size_t *size);
/* Why the last zrvl_encoder_add refused its picture, a string the encoder owns; "" when
 * it did not. */
ZRVL_API const char *zrvl_encoder_message(const zrvl_encoder *enc);

/* Which picture file a name's extension (.ZRV or .P, any case) says; ZRVL_FILE_UNKNOWN
 * for neither. */
ZRVL_API zrvl_file_kind zrvl_kind_of_name(const char *name);
/* Tells a picture file by its content (read, not kept): its kind and a confidence 0..100
 * that the loader shows it as intended (100: header pictures that end exactly with the
 * bytes; low for headerless tiles, which any bytes could be; 0: no picture file). */
ZRVL_API zrvl_error zrvl_identify(const uint8_t *bytes, size_t size, zrvl_file_kind *kind, int32_t *confidence);

#ifdef __cplusplus
}
#endif

#endif
