// Whole-file replacement through a temporary file and a rename.
#include "host/file_replace.h"

#include "host/fd_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

Status replace_file(const std::string& path, const void* data, size_t size, FileSync sync) {
    const size_t slash = path.rfind('/');
    std::string temp = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + ".partial-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return failed(std::string("cannot create a temporary file beside it: ") + std::strerror(errno));
    // mkstemp makes the file private; give it the mode of an ordinary new file.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, static_cast<const char*>(data), size);
    ok = ok && (sync == FileSync::kNone || fsync(fd) == 0);
    int failure = ok ? 0 : errno;
    if (close(fd) != 0 && ok) ok = false, failure = errno;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false, failure = errno;
    if (ok) return succeeded();
    unlink(temp.c_str());
    return failed(std::strerror(failure ? failure : EIO));
}
