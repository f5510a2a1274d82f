// The text screen and the console's writing on it: characters, line ends, tabs,
// scrolling and the escape sequences of the machine's console.
//
// The screen lies in a device that other programs may write at any moment, so the writer
// reads the cursor and the modes once a write into a record of its own, holds them to the
// screen's bounds there, works on that record alone and stores it back at the end. The cells
// are only ever indexed through it.
#include "pc98/text_screen.h"

#include "pc98/shared_field.h"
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

// The writer's own copy of the shared cursor and modes, always within the screen.
struct Writer {
    TextScreen& t;
    int row;              // 0 .. rows - 1
    int column;           // 0 .. 79
    bool column_over;
    bool cursor_shown;
    bool function_keys_shown;
    uint8_t attribute;

    int rows() const { return function_keys_shown ? kTextRows - 1 : kTextRows; }
};

// Reads the shared fields once each and holds them to the screen.
Writer take_cursor(TextScreen& t) {
    Writer w{t,
             read_once(t.cursor_row),
             read_once(t.cursor_column),
             read_once(t.column_over) != 0,
             read_once(t.cursor_shown) != 0,
             read_once(t.function_keys_shown) != 0,
             read_once(t.attribute)};
    if (w.row >= w.rows()) w.row = w.rows() - 1;
    if (w.column >= kTextColumns) w.column = kTextColumns - 1;
    return w;
}

// Stores the writer's cursor and modes back into the screen.
void put_cursor(const Writer& w) {
    w.t.cursor_row = static_cast<uint8_t>(w.row);
    w.t.cursor_column = static_cast<uint8_t>(w.column);
    w.t.column_over = w.column_over;
    w.t.cursor_shown = w.cursor_shown;
    w.t.function_keys_shown = w.function_keys_shown;
    w.t.attribute = w.attribute;
}

// Blanks a whole row in white.
void blank_row(TextScreen& t, int row) {
    for (TextCell& cell : t.cells[row]) cell = kBlank;
}

// Moves the text rows up by one; the last text row comes in blank.
void scroll_up(Writer& w) {
    const int last = w.rows() - 1;
    for (int row = 0; row < last; ++row)
        for (int column = 0; column < kTextColumns; ++column) w.t.cells[row][column] = w.t.cells[row + 1][column];
    blank_row(w.t, last);
}

// CR LF: column 1 of the next row, scrolling at the bottom.
void new_line(Writer& w) {
    w.column = 0;
    w.column_over = false;
    if (w.row + 1 < w.rows()) ++w.row;
    else scroll_up(w);
}

// Stores a cell in the cursor's row; a full-width character cut in half by it loses its other half.
void store_cell(Writer& w, int column, TextCell cell) {
    TextCell* row = w.t.cells[w.row];
    const uint8_t part = read_once(row[column].part);
    if (part == CELL_FULL_LEFT && column + 1 < kTextColumns) row[column + 1] = kBlank;
    if (part == CELL_FULL_RIGHT && column > 0) row[column - 1] = kBlank;
    row[column] = cell;
}

// Moves past `width` cells just written; after the last column the next character starts a new row.
void advance(Writer& w, int width) {
    const int column = w.column + width;
    if (column >= kTextColumns) {
        w.column = kTextColumns - 1;
        w.column_over = true;
    } else {
        w.column = column;
    }
}

// A half-width character at the cursor.
void put_half(Writer& w, uint8_t code) {
    if (w.column_over) new_line(w);
    store_cell(w, w.column, {code, w.attribute, CELL_HALF});
    advance(w, 1);
}

// A full-width character at the cursor; one that would not fit in the row moves to the next row whole.
void put_full(Writer& w, uint16_t code) {
    if (w.column_over || w.column == kTextColumns - 1) new_line(w);
    const int column = w.column;
    store_cell(w, column, {code, w.attribute, CELL_FULL_LEFT});
    store_cell(w, column + 1, {code, w.attribute, CELL_FULL_RIGHT});
    advance(w, 2);
}

// TAB: blanks up to the next multiple of 8 columns.
void tab(Writer& w) {
    do put_half(w, ' ');
    while (!w.column_over && w.column % 8 != 0);
}

// A byte of text that is no control code: a half-width character, or one half of a full-width one.
void put_character_byte(Writer& w, ConsoleParser& parser, uint8_t b) {
    if (parser.lead) {
        const uint8_t lead = parser.lead;
        parser.lead = 0;
        if (is_shift_jis_trail(b)) {
            put_full(w, static_cast<uint16_t>(lead << 8 | b));
            return;
        }
        put_half(w, lead);  // a lead byte without its second byte stands alone
    }
    if (is_shift_jis_lead(b)) parser.lead = b;
    else put_half(w, b);
}

// A lead byte still waiting for its second byte stands alone.
void end_character(Writer& w, ConsoleParser& parser) {
    if (!parser.lead) return;
    put_half(w, parser.lead);
    parser.lead = 0;
}

// ESC [ ... m: the attribute set afresh from white by each parameter in turn.
void set_attribute(Writer& w, const ConsoleParser& p) {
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
    w.attribute = attribute;
}

// The final byte of ESC [ ...: the sequences the console acts on.
void end_control(Writer& w, const ConsoleParser& p, uint8_t final_byte) {
    const bool set = final_byte == 'h', reset = final_byte == 'l';
    if (p.private_mode && (set || reset) && p.count == 1) {
        if (p.params[0] == 1) {
            const bool show = reset;
            if (show && !w.function_keys_shown && w.row == kTextRows - 1) {
                scroll_up(w);  // still 25 rows: the cursor's row moves up out of the way
                --w.row;
            }
            w.function_keys_shown = show;
        } else if (p.params[0] == 5) {
            w.cursor_shown = reset;
        }
    } else if (!p.private_mode && final_byte == 'm') {
        set_attribute(w, p);
    }
}

// True for a byte that belongs to no escape sequence: a control code, DEL or a byte of
// 80h and above. It ends the sequence it meets and counts as text.
bool ends_any_sequence(uint8_t b) { return b < 0x20 || b >= 0x7F; }

// One byte of an escape sequence (never one that ends every sequence).
void take_sequence_byte(Writer& w, ConsoleParser& p, uint8_t b) {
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
        end_control(w, p, b);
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

void text_screen_write(TextScreen& t, ConsoleParser& parser, const char* bytes, size_t length) {
    Writer w = take_cursor(t);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (parser.state != PS_TEXT) {
            if (!ends_any_sequence(b)) {
                take_sequence_byte(w, parser, b);
                continue;
            }
            parser.state = PS_TEXT;
        }
        if (b == kEscape) {
            end_character(w, parser);
            parser.state = PS_ESCAPE;
        } else if (b == '\n') {
            end_character(w, parser);
            new_line(w);
        } else if (b == '\r') {
            end_character(w, parser);
            w.column = 0;
            w.column_over = false;
        } else if (b == '\t') {
            end_character(w, parser);
            tab(w);
        } else if (b == '\b') {
            end_character(w, parser);
            if (w.column_over) w.column_over = false;
            else if (w.column > 0) --w.column;
        } else if (b < 0x20 || b == 0x7F) {
            end_character(w, parser);  // other control codes leave the screen as it is
        } else {
            put_character_byte(w, parser, b);
        }
    }
    put_cursor(w);
}

void text_screen_write_characters(TextScreen& t, ConsoleParser& parser, const char* bytes, size_t length) {
    Writer w = take_cursor(t);
    parser.state = PS_TEXT;  // what came before never takes these bytes into a sequence
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x20 || b == 0x7F) {
            end_character(w, parser);
            put_half(w, '?');
        } else {
            put_character_byte(w, parser, b);
        }
    }
    end_character(w, parser);
    put_cursor(w);
}
