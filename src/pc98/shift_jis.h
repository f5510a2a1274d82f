// The machine's code page 932 (Shift JIS) beside the host's UTF-8: which bytes begin a
// full-width character, and whether a host name is UTF-8 at all.
#pragma once

#include <cstddef>
#include <cstdint>

// True for the first byte of a Shift JIS full-width character.
inline bool is_shift_jis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// True for the second byte of a Shift JIS full-width character.
inline bool is_shift_jis_trail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// True when the bytes are valid UTF-8: no stray continuation byte, no overlong form, no
// surrogate and nothing above U+10FFFF.
inline bool is_utf8(const char* text, size_t length) {
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < length;) {
        const uint8_t b = s[i];
        const int more = b < 0x80                ? 0
                         : b >= 0xC2 && b <= 0xDF ? 1
                         : b >= 0xE0 && b <= 0xEF ? 2
                         : b >= 0xF0 && b <= 0xF4 ? 3
                                                  : -1;
        if (more < 0 || length - i <= static_cast<size_t>(more)) return false;
        for (size_t k = 1; k <= static_cast<size_t>(more); ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        if ((b == 0xE0 && s[i + 1] < 0xA0) || (b == 0xED && s[i + 1] > 0x9F) || (b == 0xF0 && s[i + 1] < 0x90) ||
            (b == 0xF4 && s[i + 1] > 0x8F))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}
