// The text screen: 80 x 25 cells of character and attribute, drawn in front of the
// graphics, with the cursor and the function-key row (row 25 while it is shown).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kCellWidth = 8;    // a half-width character's pixels
inline constexpr int kCellHeight = 16;  // 25 rows x 16 lines = the 400 lines

// Attribute byte: colour bits (green, red, blue), vertical line, underline, reverse,
// blink, and the shown bit (clear = secret).
enum TextAttribute : uint8_t {
    TA_SHOWN = 0x01,
    TA_BLINK = 0x02,
    TA_REVERSE = 0x04,
    TA_UNDERLINE = 0x08,
    TA_VERTICAL_LINE = 0x10,
    TA_BLUE = 0x20,
    TA_RED = 0x40,
    TA_GREEN = 0x80,
};
inline constexpr uint8_t kTextColourBits = TA_GREEN | TA_RED | TA_BLUE;
inline constexpr uint8_t kTextWhite = kTextColourBits | TA_SHOWN;  // the console's default

// Which part of a character a cell holds.
enum CellPart : uint8_t {
    CELL_HALF = 0,        // a half-width character
    CELL_FULL_LEFT = 1,   // the left half of a full-width character
    CELL_FULL_RIGHT = 2,  // its right half
};

struct TextCell {
    uint16_t code;       // half-width: the byte; full-width: the Shift JIS code (lead << 8 | trail), in both halves
    uint8_t attribute;   // TextAttribute bits
    uint8_t part;        // CellPart
};

struct TextScreen {
    TextCell cells[kTextRows][kTextColumns];
    uint8_t cursor_row;           // 0..24
    uint8_t cursor_column;        // 0..79
    uint8_t column_over;          // 1 after a character in the last column: the next one starts a new row
    uint8_t cursor_shown;         // 1 while the cursor is shown
    uint8_t function_keys_shown;  // 1 while the function-key row covers row 25
    uint8_t attribute;            // the attribute of the characters written next
    uint8_t reserved[2];
};

// The state in which the machine starts: blank cells in white, the cursor at the top
// left, cursor and function-key row shown.
void text_screen_power_on(TextScreen& t);
// Blanks every cell in white and puts the cursor at the top left, as the console's CLS
// does; the cursor's and function-key row's display and the next characters' attribute
// stay as they are.
void text_screen_clear(TextScreen& t);

// Where the console is within an escape sequence between writes.
struct ConsoleParser {
    uint8_t state;       // ParserState, 0 between sequences
    uint8_t lead;        // a Shift JIS lead byte waiting for its second byte, 0 if none
    uint8_t private_mode;  // the sequence began ESC [ >
    uint8_t count;       // parameters begun
    uint8_t skip;        // bytes still to take in without effect
    uint16_t params[8];
};

// Puts bytes on the text screen as the machine's console does: characters at the
// cursor, LF as CR LF, TAB, BS, scrolling, and the ESC sequences for the attribute,
// the function-key row and the cursor; other sequences are taken in without effect. A
// control code, DEL or a byte of 80h and above ends any sequence and counts as text. The
// cursor and modes are read once, held to the screen and stored back at the end, so a
// screen that another program changes meanwhile is never written outside its cells.
void text_screen_write(TextScreen& t, ConsoleParser& parser, const char* bytes, size_t length);
// Puts bytes on the text screen as characters alone, as a file name is shown: never as a
// sequence or a control, each control code and DEL as '?'.
void text_screen_write_characters(TextScreen& t, ConsoleParser& parser, const char* bytes, size_t length);
