// The whole-file read: one block, filled in 16,384-byte chunks, zeroed spare bytes behind.
#include "load/file_buffer.h"

#include "base/texts.h"
#include "load/buffer_block.h"
#include "pc98/console.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

size_t (*chunk_reader)(void* into, size_t size, size_t count, FILE* file) = std::fread;

namespace {

// The file's length, or -1 when it does not fit a signed 32-bit count together with the spare bytes.
int32_t file_length(FILE* file) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || st.st_size < 0 || st.st_size > kMaxBufferLength) return -1;
    return static_cast<int32_t>(st.st_size);
}

}  // namespace

bool read_into_buffer(LoadState& state, FILE* file) {
    const int32_t length = file_length(file);
    uint8_t* block = length < 0 ? nullptr : new_buffer_block(length);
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
    take_buffer_block(state, block, length);
    return true;
}
