// The whole-file read: one block, filled in 16,384-byte chunks, zeroed spare bytes behind.
#include "host/file_buffer.h"

#include "load/buffer_block.h"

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

ReadResult read_into_buffer(PictureInput& input, FILE* file) {
    const int32_t length = file_length(file);
    uint8_t* block = length < 0 ? nullptr : new_buffer_block(length);
    if (!block) {
        std::fclose(file);
        return kReadNoMemory;
    }
    constexpr auto kChunk = static_cast<int32_t>(kChunkBytes);
    for (int32_t done = 0; done < length; done += kChunk) {
        const int32_t size = length - done < kChunk ? length - done : kChunk;
        if (chunk_reader(block + done, static_cast<size_t>(size), 1, file) != 1) {
            std::fclose(file);
            std::free(block);
            return kReadError;
        }
    }
    std::fclose(file);
    take_buffer_block(input, block, length);
    return kReadDone;
}
