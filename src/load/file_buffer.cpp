// The whole-file read: one block, filled in 16,384-byte chunks, zeroed spare bytes behind.
#include "load/file_buffer.h"

#include "base/texts.h"
#include "pc98/console.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

size_t (*chunk_reader)(void* into, size_t size, size_t count, FILE* file) = std::fread;

namespace {

// The largest length whose block, spare bytes included, a signed 32-bit count still covers.
constexpr int64_t kMaxLength = INT32_MAX - kSpareBytes;

// The file's length, or -1 when it does not fit a signed 32-bit count together with the spare bytes.
int32_t file_length(FILE* file) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || st.st_size < 0 || st.st_size > kMaxLength) return -1;
    return static_cast<int32_t>(st.st_size);
}

// A block for `length` bytes of data with the zeroed spare bytes behind them; nullptr if none.
uint8_t* new_block(int32_t length) {
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + kSpareBytes));
    if (block) std::memset(block + length, 0, kSpareBytes);
    return block;
}

// Puts the cursor at the block's first byte, with `length` bytes to go.
void take_block(LoadState& state, uint8_t* block, int32_t length) {
    state.buffer = block;
    state.cursor = block;
    state.bytes_left = length;
}

}  // namespace

bool read_into_buffer(LoadState& state, FILE* file) {
    const int32_t length = file_length(file);
    uint8_t* block = length < 0 ? nullptr : new_block(length);
    if (!block) {
        console_print_line(text_no_memory);
        std::fclose(file);
        return false;
    }
    int32_t to_read = length;
    for (int32_t chunk = 0; to_read > 0; ++chunk, to_read -= static_cast<int32_t>(kChunkBytes)) {
        size_t size = to_read < static_cast<int32_t>(kChunkBytes) ? static_cast<size_t>(to_read) : kChunkBytes;
        if (chunk_reader(block + (static_cast<int32_t>(chunk) << 14), size, 1, file) != 1) {
            console_print(text_read_error);
            std::fclose(file);
            std::free(block);
            return false;
        }
    }
    std::fclose(file);
    take_block(state, block, length);
    return true;
}

bool copy_into_buffer(LoadState& state, const uint8_t* bytes, size_t size) {
    if (size > static_cast<size_t>(kMaxLength)) return false;
    const auto length = static_cast<int32_t>(size);
    uint8_t* block = new_block(length);
    if (!block) return false;
    if (size > 0) std::memcpy(block, bytes, size);
    take_block(state, block, length);
    return true;
}

void release_buffer(LoadState& state) {
    std::free(state.buffer);
    state.buffer = nullptr;
}
