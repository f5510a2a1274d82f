// The whole-file read into one block behind the read cursor.
#pragma once

#include "base/load_state.h"
#include "base/picture_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The file is read in chunks of this size.
inline constexpr size_t kChunkBytes = 16384;

// Test seam: the chunk read, fread by default.
extern size_t (*chunk_reader)(void* into, size_t size, size_t count, FILE* file);

// Reads the open file whole into a new block, kSpareBytes zeroed bytes behind its data,
// and closes it. On failure the message is written, the file closed, no block kept, and
// the result is false.
bool read_into_buffer(LoadState& state, FILE* file);

// The same for bytes already in memory, without a message: false when they do not fit
// a signed 32-bit count or no block is obtained.
bool copy_into_buffer(LoadState& state, const uint8_t* bytes, size_t size);

// Releases the block.
void release_buffer(LoadState& state);
