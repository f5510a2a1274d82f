// Bounded reads of an image's bytes.
#include "disk_image/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

ByteSource memory_source(const uint8_t* data, size_t size) { return {.memory = data, .fd = -1, .size = size}; }

Status file_source(int fd, ByteSource& source) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return failed(std::string("cannot be read: ") + std::strerror(errno));
    source = {.memory = nullptr, .fd = fd, .size = static_cast<uint64_t>(st.st_size)};
    return succeeded();
}

// The checks and messages are the same for both kinds of source, so a caller need not know which
// one it holds.
Status read_bytes(const ByteSource& source, uint64_t offset, size_t length, uint8_t* out) {
    // The first test keeps size - offset from wrapping, and comparing length with that difference
    // avoids a sum offset + length that could overflow.
    if (offset > source.size || length > source.size - offset) return failed("the image ends before the data it names");
    if (source.memory) {
        if (length) std::memcpy(out, source.memory + offset, length);
        return succeeded();
    }
    size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on from where it stopped; zero
    // bytes means the file now ends before the size recorded for it.
    while (done < length) {
        const ssize_t got = pread(source.fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failed(std::string("cannot be read: ") + std::strerror(errno));
        if (got == 0) return failed("the image ends before the data it names");
        done += static_cast<size_t>(got);
    }
    return succeeded();
}
