// zrvunpack --sheet: a contact sheet, every picture scaled down by a whole number (each
// pixel of the sheet the mean colour of its square of pixels), in rows of `columns` in
// the order given, each with its name under it in Unifont glyphs.
//
// The small copies go to an unnamed temporary file beside the sheet as they are made, so
// that the memory does not grow with their number, and the sheet is written a row of
// pixels at a time. No side of a page passes kSheetSide pixels, which many viewers take at
// most: a row holds no more cells than fit, and a sheet of more rows than a page holds is
// split into pages of whole rows, OUT-1.png, OUT-2.png, ...
//
// Tiles may be made on several threads at once, each at a place of its own in the file;
// the sheet takes them in the order they are kept.
#pragma once

#include "base/status.h"
#include "render/glyph_font.h"
#include "render/indexed_image.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kSheetSide = 32767;

// A small copy in the tiles' file.
struct SheetTile {
    int width = 0, height = 0;
    off_t at = 0;  // its red, green, blue bytes, row by row, from here
    std::string label;
};

struct ContactSheet {
    int shrink = 4;   // each side divided by this
    int columns = 6;  // tiles a row
    int fd = -1;      // the tiles' file, made by sheet_start
    std::atomic<off_t> size{0};  // of the tiles' file: where the next tile goes
    std::vector<SheetTile> tiles;
    std::string failure;  // why a tile could not be kept; the sheet is then not written
    ContactSheet() = default;
    ContactSheet(const ContactSheet&) = delete;
    ContactSheet& operator=(const ContactSheet&) = delete;
    ~ContactSheet();
};

// Makes the tiles' file: unnamed, in the directory of the sheet `path` (for "-", or where
// the file system has no unnamed files, in the temporary directory).
Status sheet_start(ContactSheet& sheet, const std::string& path);

// Scales the picture down into the tiles' file as `tile`; safe on several threads at once.
Status sheet_make_tile(ContactSheet& sheet, const IndexedImage& picture, const std::string& label, SheetTile& tile);

// Adds tiles to the sheet, in order, then the failure that came after them, if any: why the
// sheet is not written. Nothing is added after a failure.
void sheet_keep(ContactSheet& sheet, std::vector<SheetTile>& tiles, const std::string& failure);

// How the sheet is laid out: every cell as large as the largest tile, its name under it
// (cut to the cell's width), on a dark ground. An empty sheet is one empty cell.
struct SheetLayout {
    int columns = 1, rows = 1, cell_width = 8, cell_height = 1;
    int rows_a_page = 1, pages = 1;
    int width = 0;  // of every page
};
SheetLayout sheet_layout(const ContactSheet& sheet);

// The name of page `page` (from 0) of the sheet `path`: the path itself for a sheet of
// one page, else "-N" before its extension, N from 1.
std::string sheet_page_name(const std::string& path, const SheetLayout& layout, int page);

// The height of a page.
int sheet_page_height(const SheetLayout& layout, int page);

// Writes page `page` as `path` with the chunks of `form` (its size set here), row by row.
Status sheet_write_page(const ContactSheet& sheet, const SheetLayout& layout, const GlyphFont& font, int page,
                        const std::string& path, IndexedImage form);
