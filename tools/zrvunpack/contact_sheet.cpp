// The contact sheet: small copies side by side, names drawn with the text layer's glyphs,
// written a row of pixels at a time.
#include "contact_sheet.h"

#include "pc98/shift_jis.h"
#include "png/png_io.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kGap = 8;          // pixels around and between the cells
constexpr int kLabelLines = 16;  // one row of glyphs
constexpr std::array<uint8_t, 3> kGround = {32, 32, 32};
constexpr std::array<uint8_t, 3> kInk = {224, 224, 224};

// The characters of a name: UTF-8 as it is, any other as code page 932, a byte that
// gives no character as '?'.
std::u32string characters_of(const std::string& name) {
    const bool utf8 = is_utf8(name.data(), name.size());
    iconv_t convert = iconv_open("UTF-32LE", utf8 ? "UTF-8" : "CP932");
    std::u32string out;
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        for (unsigned char c : name) out += c < 0x80 ? char32_t(c) : U'?';
        return out;
    }
    char* in = const_cast<char*>(name.data());
    size_t in_left = name.size();
    while (in_left > 0) {
        char32_t c = 0;
        char* at = reinterpret_cast<char*>(&c);
        size_t out_left = sizeof c;
        if (iconv(convert, &in, &in_left, &at, &out_left) == static_cast<size_t>(-1) && out_left == sizeof c) {
            ++in, --in_left;  // no character here: one byte passed over
            c = U'?';
        }
        out += c;
    }
    iconv_close(convert);
    return out;
}

// Puts a pixel of the colour in rows of the width.
void put(std::vector<uint8_t>& rgb, int width, int x, int y, const std::array<uint8_t, 3>& colour) {
    std::copy(colour.begin(), colour.end(), rgb.begin() + (static_cast<size_t>(y) * width + x) * 3);
}

// Fills rows with the ground.
void fill_ground(std::vector<uint8_t>& rgb) {
    for (size_t i = 0; i + 3 <= rgb.size(); i += 3) std::copy(kGround.begin(), kGround.end(), rgb.begin() + i);
}

// Draws the label from (x, y), no wider than `room` pixels.
void draw_label(std::vector<uint8_t>& rgb, int width, int x, int y, int room, const std::u32string& label,
                const GlyphFont& font) {
    for (char32_t c : label) {
        const Glyph* glyph = find_glyph(font, c);
        if (!glyph) glyph = find_glyph(font, U'?');
        const int glyph_width = glyph ? glyph->width : 8;
        if (glyph_width > room) return;
        for (int line = 0; glyph && line < kLabelLines; ++line)
            for (int dx = 0; dx < glyph_width; ++dx)
                if (glyph->rows[line] >> (15 - dx) & 1) put(rgb, width, x + dx, y + line, kInk);
        x += glyph_width, room -= glyph_width;
    }
}

// Reads `size` bytes at `at` of the descriptor; false when it cannot give them all.
bool read_at(int fd, uint8_t* into, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = pread(fd, into, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n, size -= static_cast<size_t>(n), at += n;
    }
    return true;
}

// Writes `size` bytes at `at` of the descriptor; false when it cannot take them all.
bool write_all_at(int fd, const uint8_t* bytes, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = pwrite(fd, bytes, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n, size -= static_cast<size_t>(n), at += n;
    }
    return true;
}

int step_x(const SheetLayout& l) { return l.cell_width + kGap; }
int step_y(const SheetLayout& l) { return l.cell_height + 4 + kLabelLines + kGap; }

}  // namespace

ContactSheet::~ContactSheet() {
    if (fd >= 0) close(fd);
}

Status sheet_start(ContactSheet& sheet, const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (path != "-") sheet.fd = open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (sheet.fd < 0) sheet.fd = open(P_tmpdir, O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (sheet.fd < 0) return failed(std::string("cannot make a temporary file for the sheet: ") + std::strerror(errno));
    return succeeded();
}

Status sheet_make_tile(ContactSheet& sheet, const IndexedImage& picture, const std::string& label, SheetTile& tile) {
    const int n = sheet.shrink;  // a picture is never larger than the screen, a cell far smaller than a page
    tile = SheetTile{};
    tile.width = std::max(1, picture.width / n);
    tile.height = std::max(1, picture.height / n);
    tile.label = label;
    std::vector<uint8_t> rgb(static_cast<size_t>(tile.width) * tile.height * 3);
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
            std::array<int, 3> sum{};
            int count = 0;
            for (int sy = y * n; sy < std::min(picture.height, (y + 1) * n); ++sy)
                for (int sx = x * n; sx < std::min(picture.width, (x + 1) * n); ++sx, ++count) {
                    const auto& colour = picture.colors[picture.pixels[static_cast<size_t>(sy) * picture.width + sx]];
                    for (int c = 0; c < 3; ++c) sum[c] += colour[c];
                }
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<size_t>(y) * tile.width + x) * 3 + c] =
                    static_cast<uint8_t>((sum[c] + count / 2) / std::max(count, 1));
        }
    tile.at = sheet.size.fetch_add(static_cast<off_t>(rgb.size()));
    if (!write_all_at(sheet.fd, rgb.data(), rgb.size(), tile.at))
        return failed(std::string("cannot keep the sheet's pictures in a temporary file: ") + std::strerror(errno));
    return succeeded();
}

void sheet_keep(ContactSheet& sheet, std::vector<SheetTile>& tiles, const std::string& failure) {
    if (!sheet.failure.empty()) return;
    for (SheetTile& tile : tiles) sheet.tiles.push_back(std::move(tile));
    sheet.failure = failure;
}

SheetLayout sheet_layout(const ContactSheet& sheet) {
    SheetLayout l;
    for (const SheetTile& t : sheet.tiles)
        l.cell_width = std::max(l.cell_width, t.width), l.cell_height = std::max(l.cell_height, t.height);
    const int count = static_cast<int>(std::max<size_t>(1, sheet.tiles.size()));
    l.columns = std::max(1, std::min({sheet.columns, count, (kSheetSide - kGap) / step_x(l)}));
    l.rows = (count + l.columns - 1) / l.columns;
    l.rows_a_page = std::max(1, (kSheetSide - kGap) / step_y(l));
    l.pages = (l.rows + l.rows_a_page - 1) / l.rows_a_page;
    l.width = kGap + l.columns * step_x(l);
    return l;
}

std::string sheet_page_name(const std::string& path, const SheetLayout& layout, int page) {
    if (layout.pages == 1) return path;
    const size_t file = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    const size_t dot = path.rfind('.');
    const size_t at = dot != std::string::npos && dot > file ? dot : path.size();
    return path.substr(0, at) + "-" + std::to_string(page + 1) + path.substr(at);
}

int sheet_page_height(const SheetLayout& layout, int page) {
    const int rows = std::min(layout.rows_a_page, layout.rows - page * layout.rows_a_page);
    return kGap + rows * step_y(layout);
}

Status sheet_write_page(const ContactSheet& sheet, const SheetLayout& layout, const GlyphFont& font, int page,
                        const std::string& path, IndexedImage form) {
    form.width = layout.width;
    form.height = sheet_page_height(layout, page);
    RgbPngStream png;
    if (Status opened = png.open(path, form); !opened.ok()) return opened;
    const size_t width = static_cast<size_t>(layout.width);
    std::vector<uint8_t> line(width * 3), labels(width * kLabelLines * 3);
    fill_ground(line);
    for (int y = 0; y < kGap; ++y)
        if (Status written = png.row(line.data()); !written.ok()) return written;
    const int first_row = page * layout.rows_a_page;
    const int rows = std::min(layout.rows_a_page, layout.rows - first_row);
    for (int row = first_row; row < first_row + rows; ++row) {
        const size_t first = static_cast<size_t>(row) * layout.columns;
        const size_t end = std::min(sheet.tiles.size(), first + layout.columns);
        fill_ground(labels);
        for (size_t i = first; i < end; ++i)
            draw_label(labels, layout.width, kGap + static_cast<int>(i - first) * step_x(layout), 0, layout.cell_width,
                       characters_of(sheet.tiles[i].label), font);
        for (int y = 0; y < step_y(layout); ++y) {
            const int label_line = y - layout.cell_height - 4;
            if (label_line >= 0 && label_line < kLabelLines) {
                std::copy_n(labels.begin() + static_cast<size_t>(label_line) * width * 3, width * 3, line.begin());
            } else {
                fill_ground(line);
                for (size_t i = first; i < end && y < layout.cell_height; ++i) {
                    const SheetTile& t = sheet.tiles[i];
                    if (y >= t.height) continue;
                    const size_t x0 = static_cast<size_t>(kGap + static_cast<int>(i - first) * step_x(layout));
                    const size_t bytes = static_cast<size_t>(t.width) * 3;
                    errno = 0;
                    if (!read_at(sheet.fd, line.data() + x0 * 3, bytes, t.at + static_cast<off_t>(bytes * y)))
                        return failed(std::string("cannot read the sheet's pictures back: ") +
                                      (errno ? std::strerror(errno) : "cut short"));
                }
            }
            if (Status written = png.row(line.data()); !written.ok()) return written;
        }
    }
    return png.finish(FileSync::kNone);
}
