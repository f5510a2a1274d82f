// The text screen's cells as shown: the function-key row and code page 932 characters.
#include "render/text_cells.h"

#include <algorithm>
#include <cstdint>

namespace {

// The function-key labels, F1..F10, each shown reversed in six cells.
constexpr const char* kFunctionKeyLabels[10] = {" DIR  ", " TYPE ", " COPY ", " DEL  ", " REN  ",
                                                " CD   ", " MD   ", " RD   ", " CLS  ", " EXIT "};
constexpr int kLabelWidth = 6;
// First column of F1 and of F6; the keys of a group stand one cell apart.
constexpr int kGroupColumns[2] = {1, 41};

// Appends a character as UTF-8.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Code page 932 as the text screen's cells hold it: each code that stands for one
// character, with that character, in code order.
struct Cp932Character {
    uint16_t code;
    uint16_t character;
};
constexpr Cp932Character kCp932[] = {
#include "render/cp932_table.inc"
};

}  // namespace

TextRow shown_text_row(const TextScreen& t, int row) {
    TextRow cells;
    if (row != kTextRows - 1 || !t.function_keys_shown) {
        for (size_t column = 0; column < cells.size(); ++column) cells[column] = t.cells[row][column];
        return cells;
    }
    cells.fill({' ', kTextWhite, CELL_HALF});
    for (int key = 0; key < 10; ++key) {
        const int start = kGroupColumns[key / 5] + (key % 5) * (kLabelWidth + 1);
        for (int i = 0; i < kLabelWidth; ++i)
            cells[static_cast<size_t>(start + i)] = {static_cast<uint8_t>(kFunctionKeyLabels[key][i]),
                                                     kTextWhite | TA_REVERSE, CELL_HALF};
    }
    return cells;
}

char32_t cell_character(const TextCell& cell) {
    const auto* found = std::lower_bound(std::begin(kCp932), std::end(kCp932), cell.code,
                                         [](const Cp932Character& c, uint16_t code) { return c.code < code; });
    return found != std::end(kCp932) && found->code == cell.code ? found->character : U'\uFFFD';
}

std::string text_row_utf8(const TextScreen& t, int row) {
    const TextRow cells = shown_text_row(t, row);
    std::string out;
    for (const TextCell& cell : cells) {
        if (cell.part == CELL_FULL_RIGHT) continue;
        const bool secret = !(cell.attribute & TA_SHOWN);
        if (secret) out += cell.part == CELL_FULL_LEFT ? "  " : " ";
        else append_utf8(out, cell_character(cell));
    }
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}
