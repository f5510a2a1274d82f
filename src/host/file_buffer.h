// The whole-file read into one block behind the read cursor.
#pragma once

#include "base/picture_input.h"

#include <cstddef>
#include <cstdio>

// The file is read in chunks of this size.
inline constexpr size_t kChunkBytes = 16384;

// How a whole-file read ended.
enum ReadResult {
    kReadDone,      // the file is in the block
    kReadNoMemory,  // no block for its length (or a length past a signed 32-bit count)
    kReadError,     // a chunk could not be read
};

// Test seam: the chunk read, fread by default.
extern size_t (*chunk_reader)(void* into, size_t size, size_t count, FILE* file);

// Reads the open file whole into a new block, kSpareBytes zeroed bytes behind its data,
// and closes it, whatever the result. On failure no block is kept.
ReadResult read_into_buffer(PictureInput& input, FILE* file);
