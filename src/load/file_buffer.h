// The whole-file read into one block behind the read cursor.
#pragma once

#include "load/load_state.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Zeroed bytes behind the file's contents. The longest read past the data's end is one
// ZRV command begun on the last byte: a count byte of 1, a second count byte of 255 and
// 511 literal bytes, 513 bytes in all; a header read in place needs at most 68.
inline constexpr int32_t kSpareBytes = 513;
inline constexpr size_t kChunkBytes = 16384;

// Test seam: the chunk read, fread by default.
extern size_t (*chunk_reader)(void* into, size_t size, size_t count, FILE* file);

// Reads the open file whole into a new block and closes it. On failure the message is
// written, the file closed, no block kept, and the result is false.
bool read_into_buffer(LoadState& state, FILE* file);

// Releases the block.
void release_buffer(LoadState& state);
