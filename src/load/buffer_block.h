// The block that holds a loaded file: its data, then kSpareBytes zeroed bytes.
#pragma once

#include "base/load_state.h"
#include "base/picture_format.h"

#include <cstdint>

// The largest length whose block, spare bytes included, a signed 32-bit count still covers.
inline constexpr int64_t kMaxBufferLength = INT32_MAX - kSpareBytes;

// A block for `length` bytes of data with the zeroed spare bytes behind them; nullptr if none.
uint8_t* new_buffer_block(int32_t length);

// Puts the cursor at the block's first byte, with `length` bytes to go.
void take_buffer_block(LoadState& state, uint8_t* block, int32_t length);
