// The block behind the read cursor, and the copy of bytes already in memory into one.
#include "load/buffer_block.h"

#include <cstdlib>
#include <cstring>

uint8_t* new_buffer_block(int32_t length) {
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + kSpareBytes));
    if (block) std::memset(block + length, 0, kSpareBytes);
    return block;
}

void take_buffer_block(PictureInput& input, uint8_t* block, int32_t length) {
    input.buffer = block;
    input.cursor = block;
    input.bytes_left = length;
}

bool copy_into_buffer(PictureInput& input, const uint8_t* bytes, size_t size) {
    if (size > static_cast<size_t>(kMaxBufferLength)) return false;
    const auto length = static_cast<int32_t>(size);
    uint8_t* block = new_buffer_block(length);
    if (!block) return false;
    if (size > 0) std::memcpy(block, bytes, size);
    take_buffer_block(input, block, length);
    return true;
}

void release_buffer(PictureInput& input) {
    std::free(input.buffer);
    input = PictureInput{};
}
