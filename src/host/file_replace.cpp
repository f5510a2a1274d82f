// Whole-file replacement through a temporary file and a rename.
#include "host/file_replace.h"

#include "host/fd_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

Status pending_file_open(const std::string& path, PendingFile& file) {
    const size_t slash = path.rfind('/');
    file.path = path;
    file.temp = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + ".partial-XXXXXX";
    file.fd = mkstemp(file.temp.data());
    if (file.fd < 0) return failed(std::string("cannot create a temporary file beside it: ") + std::strerror(errno));
    // mkstemp makes the file private; give it the mode of an ordinary new file.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(file.fd, 0666 & ~mask) == 0) return succeeded();
    const int failure = errno;
    pending_file_abandon(file);
    return failed(std::strerror(failure));
}

Status pending_file_commit(PendingFile& file, FileSync sync) {
    bool ok = sync == FileSync::kNone || fsync(file.fd) == 0;
    int failure = ok ? 0 : errno;
    if (close(file.fd) != 0 && ok) ok = false, failure = errno;
    file.fd = -1;
    if (ok && std::rename(file.temp.c_str(), file.path.c_str()) != 0) ok = false, failure = errno;
    if (ok) return succeeded();
    unlink(file.temp.c_str());
    return failed(std::strerror(failure ? failure : EIO));
}

void pending_file_abandon(PendingFile& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    unlink(file.temp.c_str());
}

Status replace_file(const std::string& path, const void* data, size_t size, FileSync sync) {
    PendingFile file;
    if (Status opened = pending_file_open(path, file); !opened.ok()) return opened;
    if (!write_all(file.fd, static_cast<const char*>(data), size)) {
        const int failure = errno;
        pending_file_abandon(file);
        return failed(std::strerror(failure ? failure : EIO));
    }
    return pending_file_commit(file, sync);
}
