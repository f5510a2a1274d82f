// What the text screen shows, cell by cell: the function-key row over row 25 while it is
// shown, characters as Unicode.
#pragma once

#include "pc98/text_screen.h"

#include <array>
#include <string>

using TextRow = std::array<TextCell, kTextColumns>;

// Row `row` (0..24) as the screen shows it: the function-key labels on row 25 while the
// function-key row is shown, else the row's cells.
TextRow shown_text_row(const TextScreen& t, int row);

// The Unicode character of a cell's code (code page 932); U+FFFD when it has none.
char32_t cell_character(const TextCell& cell);

// A row as UTF-8, each character once, secret characters as blanks, trailing blanks cut.
std::string text_row_utf8(const TextScreen& t, int row);
