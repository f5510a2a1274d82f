// Whole-file replacement through a temporary file and a rename.
#include "common/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool replace_file(const std::string& path, const void* data, size_t size, std::string& error) {
    const size_t slash = path.rfind('/');
    std::string temp = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + ".partial-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::string("cannot create a temporary file beside it: ") + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode of an ordinary new file.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    const auto* bytes = static_cast<const char*>(data);
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (close(fd) != 0 && ok) ok = false, failure = errno;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false, failure = errno;
    if (ok) return true;
    error = std::strerror(failure ? failure : EIO);
    unlink(temp.c_str());
    return false;
}
