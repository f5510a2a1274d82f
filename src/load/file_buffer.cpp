// The whole-file read: one block, filled in 16,384-byte chunks, zeroed spare bytes behind.
#include "load/file_buffer.h"

#include "cli/texts.h"
#include "pc98/console.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

size_t (*chunk_reader)(void* into, size_t size, size_t count, FILE* file) = std::fread;

namespace {

// The file's length, or -1 when it does not fit a signed 32-bit count together with the spare bytes.
int32_t file_length(FILE* file) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || st.st_size < 0) return -1;
    if (st.st_size > INT32_MAX - kSpareBytes) return -1;
    return static_cast<int32_t>(st.st_size);
}

}  // namespace

bool read_into_buffer(LoadState& state, FILE* file) {
    int32_t length = file_length(file);
    uint8_t* block = length < 0 ? nullptr : static_cast<uint8_t*>(std::malloc(length + kSpareBytes));
    if (!block) {
        console_print_line(text_no_memory);
        std::fclose(file);
        return false;
    }
    std::memset(block + length, 0, kSpareBytes);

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
    state.buffer = block;
    state.cursor = block;
    state.bytes_left = length;
    return true;
}

void release_buffer(LoadState& state) {
    std::free(state.buffer);
    state.buffer = nullptr;
}
