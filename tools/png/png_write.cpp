// PNG output through libpng, replaced atomically: palette images of 4 or 8 bits, and RGB.
#include "png/png_io.h"

#include "host/fd_write.h"
#include "host/file_replace.h"
#include "png/png_failure.h"

#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// Appends what libpng writes to the byte vector given as its io pointer.
void append_bytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Nothing to flush in memory (libpng's default would take the io pointer for a FILE).
void flush_nothing(png_structp) {}

// True when every byte of the text is ASCII.
bool is_ascii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// The image's texts as libpng's records, pointing into the image's strings.
std::vector<png_text> text_chunks(const IndexedImage& image) {
    std::vector<png_text> chunks;
    for (const ImageText& t : image.texts) {
        png_text chunk{};
        chunk.compression = is_ascii(t.text) ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        chunk.key = const_cast<png_charp>(t.keyword.c_str());
        chunk.text = const_cast<png_charp>(t.text.c_str());
        chunk.text_length = t.text.size();
        chunks.push_back(chunk);
    }
    return chunks;
}

// Sets the image's header and chunks (a palette of `color_count` colours, or RGB without
// one) and writes them.
void write_header(png_structp png, png_infop info, const IndexedImage& image, int depth, const png_color* colors,
                  int color_count, std::vector<png_text>& texts) {
    png_set_IHDR(png, info, image.width, image.height, depth, color_count ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (color_count) png_set_PLTE(png, info, colors, color_count);
    if (image.has_offset)
        png_set_oFFs(png, info, static_cast<png_int_32>(image.offset_x), static_cast<png_int_32>(image.offset_y),
                     PNG_OFFSET_PIXEL);
    if (image.pixels_per_unit_x && image.pixels_per_unit_y)
        png_set_pHYs(png, info, image.pixels_per_unit_x, image.pixels_per_unit_y, PNG_RESOLUTION_UNKNOWN);
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
}

// Encodes the rows and the image's chunks into `out`: packed palette indices of `depth`
// bits (the leftmost pixel highest), or RGB rows when there are no colours. Only plain
// data lives in this frame, as longjmp leaves it.
bool encode_png(std::vector<uint8_t>& out, const IndexedImage& image, int depth, const png_color* colors,
                int color_count, std::vector<png_text>& texts, png_bytepp rows, PngFailure& failure) {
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
    write_header(png, info, image, depth, colors, color_count, texts);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes encoded PNG bytes to the file, replaced only by a whole one, or to standard output for "-".
Status write_png_bytes(const std::string& path, const std::vector<uint8_t>& bytes, FileSync sync) {
    if (path != "-") return replace_file(path, bytes.data(), bytes.size(), sync);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        return failed(std::strerror(errno));
    return succeeded();
}

// Fails when an oFFs chunk cannot hold the image's offset.
Status offset_fits(const IndexedImage& image) {
    if (image.has_offset && (image.offset_x < INT32_MIN || image.offset_x > INT32_MAX ||
                             image.offset_y < INT32_MIN || image.offset_y > INT32_MAX))
        return failed("offset beyond the 32-bit range of oFFs");
    return succeeded();
}

}  // namespace

Status write_indexed_png(const std::string& path, const IndexedImage& image, FileSync sync) {
    std::vector<uint8_t> bytes;
    if (Status encoded = encode_indexed_png(image, bytes); !encoded.ok()) return encoded;
    return write_png_bytes(path, bytes, sync);
}

Status encode_indexed_png(const IndexedImage& image, std::vector<uint8_t>& bytes) {
    const size_t pixel_count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != pixel_count) return failed("bad image size");
    if (image.colors.empty() || image.colors.size() > 256) return failed("an indexed PNG needs 1 to 256 colours");
    std::vector<png_color> colors;
    for (const auto& c : image.colors) colors.push_back({c[0], c[1], c[2]});
    const int depth = colors.size() > 16 ? 8 : 4;
    const size_t row_bytes = depth == 8 ? static_cast<size_t>(image.width) : (static_cast<size_t>(image.width) + 1) / 2;
    std::vector<png_byte> packed(row_bytes * image.height, 0);
    for (size_t i = 0; i < pixel_count; ++i) {
        const uint8_t index = image.pixels[i];
        if (index >= colors.size()) return failed("pixel index outside the palette");
        const size_t x = i % image.width, y = i / image.width;
        if (depth == 8) packed[y * row_bytes + x] = index;
        else packed[y * row_bytes + x / 2] |= (x % 2) ? index : static_cast<png_byte>(index << 4);
    }
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) rows[y] = packed.data() + y * row_bytes;

    if (Status fits = offset_fits(image); !fits.ok()) return fits;
    std::vector<png_text> texts = text_chunks(image);
    PngFailure failure{};
    bytes.clear();
    if (!encode_png(bytes, image, depth, colors.data(), static_cast<int>(colors.size()), texts, rows.data(), failure))
        return failed(failure.message);
    return succeeded();
}

Status write_rgb_png(const std::string& path, const IndexedImage& form, const std::vector<uint8_t>& rgb,
                     FileSync sync) {
    if (form.width <= 0 || form.height <= 0 || rgb.size() != static_cast<size_t>(form.width) * form.height * 3)
        return failed("bad image size");
    if (Status fits = offset_fits(form); !fits.ok()) return fits;
    std::vector<png_bytep> rows(form.height);
    for (int y = 0; y < form.height; ++y)
        rows[y] = const_cast<png_bytep>(rgb.data()) + static_cast<size_t>(y) * form.width * 3;
    std::vector<png_text> texts = text_chunks(form);
    PngFailure failure{};
    std::vector<uint8_t> bytes;
    if (!encode_png(bytes, form, 8, nullptr, 0, texts, rows.data(), failure)) return failed(failure.message);
    return write_png_bytes(path, bytes, sync);
}

// ---- Row by row ----

namespace {

// Writes what libpng gives to the descriptor its io pointer holds; a failed write is a libpng error.
void write_to_fd(png_structp png, png_bytep data, png_size_t n) {
    const int fd = *static_cast<int*>(png_get_io_ptr(png));
    if (!write_all(fd, reinterpret_cast<const char*>(data), n)) png_error(png, std::strerror(errno));
}

// Runs one libpng step under its error jump; false on a failure, its message kept. The
// step touches only libpng, so that the jump leaves nothing behind.
template <class Step>
bool png_step(png_structp png, const Step& step) {
    if (setjmp(png_jmpbuf(png))) return false;
    step();
    return true;
}

}  // namespace

struct RgbPngStream::State {
    IndexedImage form;  // holds the texts that `texts` points into
    std::vector<png_text> texts;
    PngFailure failure{};
    png_structp png = nullptr;
    png_infop info = nullptr;
    PendingFile file;
    int fd = -1;
    bool to_stdout = false;
    int rows_left = 0;

    ~State() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (!to_stdout && file.fd >= 0) pending_file_abandon(file);
    }
};

RgbPngStream::RgbPngStream() = default;
RgbPngStream::~RgbPngStream() = default;

Status RgbPngStream::open(const std::string& path, const IndexedImage& form) {
    state_ = std::make_unique<State>();
    State& s = *state_;
    if (form.width <= 0 || form.height <= 0) return failed("bad image size");
    if (Status fits = offset_fits(form); !fits.ok()) return fits;
    s.to_stdout = path == "-";
    if (s.to_stdout) {
        s.fd = STDOUT_FILENO;
    } else {
        if (Status opened = pending_file_open(path, s.file); !opened.ok()) return opened;
        s.fd = s.file.fd;
    }
    s.form = form;
    s.form.pixels.clear();
    s.texts = text_chunks(s.form);
    s.rows_left = form.height;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.failure, on_png_error, on_png_warning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) return failed("out of memory");
    png_set_write_fn(s.png, &s.fd, write_to_fd, flush_nothing);
    if (!png_step(s.png, [&] { write_header(s.png, s.info, s.form, 8, nullptr, 0, s.texts); }))
        return failed(s.failure.message);
    return succeeded();
}

Status RgbPngStream::row(const uint8_t* rgb) {
    State& s = *state_;
    if (s.rows_left <= 0) return failed("more rows than the picture has");
    if (!png_step(s.png, [&] { png_write_row(s.png, const_cast<png_bytep>(rgb)); })) return failed(s.failure.message);
    --s.rows_left;
    return succeeded();
}

Status RgbPngStream::finish(FileSync sync) {
    State& s = *state_;
    if (s.rows_left != 0) return failed("fewer rows than the picture has");
    if (!png_step(s.png, [&] { png_write_end(s.png, s.info); })) return failed(s.failure.message);
    if (s.to_stdout) return succeeded();
    return pending_file_commit(s.file, sync);
}
