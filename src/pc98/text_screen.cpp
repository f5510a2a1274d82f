// The text screen and the console's writing on it: characters, line ends, tabs,
// scrolling and the escape sequences of the machine's console.
#include "pc98/text_screen.h"

#include "pc98/shift_jis.h"

namespace {

enum ParserState : uint8_t {
    PS_TEXT = 0,
    PS_ESCAPE,    // after ESC
    PS_CONTROL,   // after ESC [
    PS_SKIP,      // taking in the rest of a short sequence
};

constexpr char kEscape = 0x1B;
constexpr int kMaxParams = 8;

constexpr TextCell kBlank = {' ', kTextWhite, CELL_HALF};

// Colour bits of the ANSI colour numbers 0..7: black, red, green, yellow, blue, magenta, cyan, white.
constexpr uint8_t kAnsiColours[8] = {
    0, TA_RED, TA_GREEN, TA_RED | TA_GREEN, TA_BLUE, TA_RED | TA_BLUE, TA_GREEN | TA_BLUE, kTextColourBits,
};

// Blanks a whole row in white.
void blank_row(TextScreen& t, int row) {
    for (TextCell& cell : t.cells[row]) cell = kBlank;
}

// Moves the text rows up by one; the last text row comes in blank.
void scroll_up(TextScreen& t) {
    const int last = text_rows_in_use(t) - 1;
    for (int row = 0; row < last; ++row)
        for (int column = 0; column < kTextColumns; ++column) t.cells[row][column] = t.cells[row + 1][column];
    blank_row(t, last);
}

// CR LF: column 1 of the next row, scrolling at the bottom.
void new_line(TextScreen& t) {
    t.cursor_column = 0;
    t.column_over = 0;
    if (t.cursor_row + 1 < text_rows_in_use(t)) ++t.cursor_row;
    else scroll_up(t);
}

// Stores a cell; a full-width character cut in half by it loses its other half.
void store_cell(TextScreen& t, int column, TextCell cell) {
    TextCell* row = t.cells[t.cursor_row];
    if (row[column].part == CELL_FULL_LEFT && column + 1 < kTextColumns) row[column + 1] = kBlank;
    if (row[column].part == CELL_FULL_RIGHT && column > 0) row[column - 1] = kBlank;
    row[column] = cell;
}

// Moves past `width` cells just written; after the last column the next character starts a new row.
void advance(TextScreen& t, int width) {
    const int column = t.cursor_column + width;
    if (column >= kTextColumns) {
        t.cursor_column = kTextColumns - 1;
        t.column_over = 1;
    } else {
        t.cursor_column = static_cast<uint8_t>(column);
    }
}

// A half-width character at the cursor.
void put_half(TextScreen& t, uint8_t code) {
    if (t.column_over) new_line(t);
    store_cell(t, t.cursor_column, {code, t.attribute, CELL_HALF});
    advance(t, 1);
}

// A full-width character at the cursor; one that would not fit in the row moves to the next row whole.
void put_full(TextScreen& t, uint16_t code) {
    if (t.column_over || t.cursor_column == kTextColumns - 1) new_line(t);
    const int column = t.cursor_column;
    store_cell(t, column, {code, t.attribute, CELL_FULL_LEFT});
    store_cell(t, column + 1, {code, t.attribute, CELL_FULL_RIGHT});
    advance(t, 2);
}

// TAB: blanks up to the next multiple of 8 columns.
void tab(TextScreen& t) {
    do put_half(t, ' ');
    while (!t.column_over && t.cursor_column % 8 != 0);
}

// ESC [ ... m: the attribute set afresh from white by each parameter in turn.
void set_attribute(TextScreen& t, const ConsoleParser& p) {
    uint8_t attribute = kTextWhite;
    const int count = p.count == 0 ? 1 : p.count;
    for (int i = 0; i < count && i < kMaxParams; ++i) {
        const int n = p.params[i];
        const auto with_colour = [&](uint8_t colour) {
            attribute = static_cast<uint8_t>((attribute & ~kTextColourBits) | colour);
        };
        if (n == 0) attribute = kTextWhite;
        else if (n == 2) attribute |= TA_VERTICAL_LINE;
        else if (n == 4) attribute |= TA_UNDERLINE;
        else if (n == 5) attribute |= TA_BLINK;
        else if (n == 7) attribute |= TA_REVERSE;
        else if (n == 8 || n == 16) attribute &= static_cast<uint8_t>(~TA_SHOWN);
        // The machine's own colour codes: 17 + (bit 0 red, bit 1 blue, bit 2 green) - 1.
        else if (n >= 17 && n <= 23)
            with_colour(static_cast<uint8_t>(((n - 16) & 1 ? TA_RED : 0) | ((n - 16) & 2 ? TA_BLUE : 0) |
                                             ((n - 16) & 4 ? TA_GREEN : 0)));
        else if (n >= 30 && n <= 37) with_colour(kAnsiColours[n - 30]);
        else if (n >= 40 && n <= 47) {
            with_colour(kAnsiColours[n - 40]);
            attribute |= TA_REVERSE;  // there is no background colour: the colour, reversed
        }
    }
    t.attribute = attribute;
}

// The final byte of ESC [ ...: the sequences the console acts on.
void end_control(TextScreen& t, const ConsoleParser& p, uint8_t final_byte) {
    const bool set = final_byte == 'h', reset = final_byte == 'l';
    if (p.private_mode && (set || reset) && p.count == 1) {
        if (p.params[0] == 1) {
            const bool show = reset;
            if (show && !t.function_keys_shown && t.cursor_row == kTextRows - 1) {
                scroll_up(t);  // still 25 rows: the cursor's row moves up out of the way
                --t.cursor_row;
            }
            t.function_keys_shown = show;
        } else if (p.params[0] == 5) {
            t.cursor_shown = reset;
        }
    } else if (!p.private_mode && final_byte == 'm') {
        set_attribute(t, p);
    }
}

// One byte of an escape sequence.
void take_sequence_byte(TextScreen& t, ConsoleParser& p, uint8_t b) {
    if (p.state == PS_SKIP) {
        if (--p.skip == 0) p.state = PS_TEXT;
        return;
    }
    if (p.state == PS_ESCAPE) {
        p.state = PS_TEXT;
        if (b == '[') {
            p = ConsoleParser{};
            p.state = PS_CONTROL;
        } else if (b == '=') {  // ESC = row column
            p.state = PS_SKIP;
            p.skip = 2;
        } else if (b == '(' || b == ')') {  // character set selection
            p.state = PS_SKIP;
            p.skip = 1;
        }
        return;
    }
    // ESC [ : parameters, then a final byte 40h..7Eh.
    if (b == '>' && p.count == 0 && !p.private_mode) {
        p.private_mode = 1;
    } else if (b >= '0' && b <= '9') {
        if (p.count == 0) p.count = 1;
        if (p.count <= kMaxParams) {  // parameters past the eighth are taken in and ignored
            uint16_t& param = p.params[p.count - 1];
            if (param < 1000) param = static_cast<uint16_t>(param * 10 + (b - '0'));
        }
    } else if (b == ';') {
        if (p.count == 0) p.count = 1;
        if (p.count < 255) ++p.count;
    } else if (b >= 0x40 && b <= 0x7E) {
        end_control(t, p, b);
        p.state = PS_TEXT;
    }
}

}  // namespace

void text_screen_clear(TextScreen& t) {
    for (int row = 0; row < kTextRows; ++row) blank_row(t, row);
    t.cursor_row = 0;
    t.cursor_column = 0;
    t.column_over = 0;
}

void text_screen_power_on(TextScreen& t) {
    text_screen_clear(t);
    t.cursor_shown = 1;
    t.function_keys_shown = 1;
    t.attribute = kTextWhite;
    t.reserved[0] = t.reserved[1] = 0;
}

int text_rows_in_use(const TextScreen& t) { return t.function_keys_shown ? kTextRows - 1 : kTextRows; }

void text_screen_write(TextScreen& t, ConsoleParser& parser, const char* bytes, size_t length) {
    // A device written by something else may hold any bytes; the cursor stays on the screen.
    if (t.cursor_row >= text_rows_in_use(t)) t.cursor_row = static_cast<uint8_t>(text_rows_in_use(t) - 1);
    if (t.cursor_column >= kTextColumns) t.cursor_column = kTextColumns - 1;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (parser.state != PS_TEXT) {
            take_sequence_byte(t, parser, b);
            continue;
        }
        if (parser.lead) {
            const uint8_t lead = parser.lead;
            parser.lead = 0;
            if (is_shift_jis_trail(b)) {
                put_full(t, static_cast<uint16_t>(lead << 8 | b));
                continue;
            }
            put_half(t, lead);  // a lead byte without its second byte stands alone
        }
        if (b == kEscape) {
            parser.state = PS_ESCAPE;
        } else if (b == '\n') {
            new_line(t);
        } else if (b == '\r') {
            t.cursor_column = 0;
            t.column_over = 0;
        } else if (b == '\t') {
            tab(t);
        } else if (b == '\b') {
            if (t.column_over) t.column_over = 0;
            else if (t.cursor_column > 0) --t.cursor_column;
        } else if (b < 0x20 || b == 0x7F) {
            // other control codes leave the screen as it is
        } else if (is_shift_jis_lead(b)) {
            parser.lead = b;
        } else {
            put_half(t, b);
        }
    }
}
