// The bytes of a disk image, read only and only within their bounds: a file read where it is
// asked (a sparse image of gigabytes costs only what is read of it) or a block in memory.
#pragma once

#include "base/status.h"

#include <cstddef>
#include <cstdint>

struct ByteSource {
    const uint8_t* memory = nullptr;  // the bytes, when they are in memory
    int fd = -1;                      // else the open file they are read from
    uint64_t size = 0;                // how many there are
};

// A source of the bytes in memory, or of the open file (its size as fstat gives it).
ByteSource memory_source(const uint8_t* data, size_t size);
Status file_source(int fd, ByteSource& source);

// Reads `length` bytes from `offset`; fails, reading nothing, when any lies past the end.
Status read_bytes(const ByteSource& source, uint64_t offset, size_t length, uint8_t* out);

// Little-endian fields of a block read.
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
