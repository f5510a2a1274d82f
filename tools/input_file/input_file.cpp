// Whole-file reads of the inputs, refusing what is larger than the reader takes.
#include "input_file/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Reads up to size bytes from the descriptor; false with the reason on a read error.
Status read_all(int fd, std::vector<uint8_t>& bytes, size_t size) {
    bytes.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, bytes.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(std::strerror(errno));
        if (n == 0) break;  // shrank while read: keep what is there
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return succeeded();
}

}  // namespace

Status read_input_file(const std::string& path, std::vector<uint8_t>& bytes, const InputBound& bound) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failed(std::strerror(errno));
    struct stat st {};
    Status read = succeeded();
    if (fstat(fd, &st) != 0) read = failed(std::strerror(errno));
    else if (!S_ISREG(st.st_mode)) read = failed(S_ISDIR(st.st_mode) ? "a directory" : "not a regular file");
    else if (st.st_size > bound.bytes) read = failed(bound.refusal);
    else read = read_all(fd, bytes, static_cast<size_t>(st.st_size));
    close(fd);
    if (read.ok() && bytes.empty()) read = failed("empty file");
    return read;
}
