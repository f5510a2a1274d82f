// A loaded picture file behind its read cursor: the bytes, where reading stands, and how
// many bytes are left.
#pragma once

#include <cstdint>

struct PictureInput {
    uint8_t* buffer = nullptr;        // the whole file, followed by zeroed spare bytes
    const uint8_t* cursor = nullptr;  // the next unread byte
    int32_t bytes_left = 0;           // file length minus bytes consumed; may go negative
};

// The byte at the cursor; the cursor moves on and bytes_left falls by one. No bounds test:
// the spare bytes behind the data cover every read that can follow its end.
inline uint8_t fetch_byte(PictureInput& in) {
    --in.bytes_left;
    return *in.cursor++;
}

// Moves the cursor n bytes on (past a header or a body) and lowers bytes_left by n.
inline void advance_cursor(PictureInput& in, int32_t n) {
    in.cursor += n;
    in.bytes_left -= n;
}
