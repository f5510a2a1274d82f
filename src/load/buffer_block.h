// The block that holds a loaded file: its data, then kSpareBytes zeroed bytes, behind the
// read cursor.
#pragma once

#include "base/picture_format.h"
#include "base/picture_input.h"

#include <cstddef>
#include <cstdint>

// The largest length whose block, spare bytes included, a signed 32-bit count still covers.
inline constexpr int64_t kMaxBufferLength = INT32_MAX - kSpareBytes;

// A block for `length` bytes of data with the zeroed spare bytes behind them; nullptr if none.
uint8_t* new_buffer_block(int32_t length);

// Puts the cursor at the block's first byte, with `length` bytes to go.
void take_buffer_block(PictureInput& input, uint8_t* block, int32_t length);

// Copies bytes already in memory into a new block behind the cursor: false when they do
// not fit a signed 32-bit count or no block is obtained.
bool copy_into_buffer(PictureInput& input, const uint8_t* bytes, size_t size);

// Releases the block; the input is empty afterwards.
void release_buffer(PictureInput& input);
