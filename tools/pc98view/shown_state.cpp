// Comparing the device with the last frame drawn, band by band.
#include "shown_state.h"

#include "pc98/shared_field.h"

#include <cstring>

namespace {

constexpr int kBlinkFrames = 32;

// The bands whose text rows hold a blinking character.
Bands blinking_rows(const TextScreen& t) {
    Bands rows = 0;
    for (int row = 0; row < kTextRows; ++row)
        for (const TextCell& cell : t.cells[row])
            if (cell.attribute & TA_BLINK) {
                rows |= 1u << row;
                break;
            }
    return rows;
}

// The band of the cursor's row while the cursor is drawn at all, else none.
Bands cursor_band(const ScreenDevice& s) {
    const int row = read_once(s.text.cursor_row);  // the device may change meanwhile: read once, bounded here
    if (s.text_hidden || !s.text.cursor_shown || row >= kTextRows) return 0;
    return 1u << row;
}

// The bands where the planes' lines differ, or the text rows while the text layer is drawn.
Bands differing_bands(const ScreenDevice& a, const ScreenDevice& b, bool text) {
    constexpr int kBandBytes = kCellHeight * kLineBytes;
    Bands bands = 0;
    for (int row = 0; row < kTextRows; ++row) {
        bool differs = text && std::memcmp(a.text.cells[row], b.text.cells[row], sizeof a.text.cells[row]) != 0;
        for (int p = 0; p < kPlaneCount && !differs; ++p)
            differs = std::memcmp(a.planes[p] + row * kBandBytes, b.planes[p] + row * kBandBytes, kBandBytes) != 0;
        if (differs) bands |= 1u << row;
    }
    return bands;
}

}  // namespace

TextBlink blink_phase(uint64_t frame) {
    const bool on = (frame / kBlinkFrames) % 2 == 0;
    return {on, on};
}

Changes take_changes(const ScreenDevice& s, TextBlink phase, bool text_layer, ShownState& shown) {
    const ScreenDevice& last = shown.screen;
    const bool text = text_layer && !s.text_hidden;
    const Bands blinking = text ? blinking_rows(s.text) : 0;
    const Bands cursor = text ? cursor_band(s) : 0;
    const TextBlink blink{!cursor || phase.cursor_on, !blinking || phase.characters_on};
    Changes changes;
    if (!shown.valid || s.graphics_on != last.graphics_on || s.text_hidden != last.text_hidden ||
        s.text.function_keys_shown != last.text.function_keys_shown) {
        changes = {kAllBands, true};
    } else {
        changes.colours = std::memcmp(s.palette, last.palette, sizeof s.palette) != 0;
        changes.bands = differing_bands(s, last, text);
        if (text && (blink.cursor_on != shown.blink.cursor_on || s.text.cursor_shown != last.text.cursor_shown ||
                     s.text.cursor_row != last.text.cursor_row || s.text.cursor_column != last.text.cursor_column))
            changes.bands |= cursor | cursor_band(last);
        if (blink.characters_on != shown.blink.characters_on) changes.bands |= blinking;
    }
    if (!changes.bands && !changes.colours) return changes;
    std::memcpy(&shown.screen, &s, sizeof s);
    shown.blink = blink;
    shown.valid = true;
    return changes;
}
