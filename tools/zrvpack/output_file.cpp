// The output file, in a temporary file until it is whole and checked.
#include "output_file.h"

#include "host/fd_write.h"
#include "host/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

Status from_errno(const std::string& what) { return failed(what + ": " + std::strerror(errno)); }

// The directory part of a path, "." for a bare name.
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

OutputFile::~OutputFile() {
    if (path_ == "-") {
        if (fd_ >= 0) close(fd_);
    } else if (file_.fd >= 0) {
        pending_file_abandon(file_);
    }
}

Status OutputFile::open(const std::string& path) {
    path_ = path;
    if (path == "-") {
        // Unnamed: nothing is left behind whatever becomes of the run.
        fd_ = ::open(P_tmpdir, O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
        if (fd_ < 0) return from_errno(std::string("cannot make a temporary file in ") + P_tmpdir);
        return succeeded();
    }
    if (Status opened = pending_file_open(path, file_); !opened.ok()) return failed(path + ": " + opened.error);
    fd_ = file_.fd;
    return succeeded();
}

Status OutputFile::write(const std::vector<uint8_t>& bytes) {
    if (!write_all(fd_, reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        return from_errno("cannot write " + path_);
    size_ += bytes.size();
    return succeeded();
}

std::vector<uint8_t> OutputFile::written() const {
    std::vector<uint8_t> bytes(static_cast<size_t>(size_));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0 && !(n < 0 && errno == EINTR)) break;
        if (n > 0) done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

Status OutputFile::commit() {
    if (path_ == "-") {
        char chunk[1 << 16];
        for (off_t at = 0;;) {
            const ssize_t n = pread(fd_, chunk, sizeof chunk, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return from_errno("cannot read the temporary file back");
            if (n == 0) return succeeded();
            if (!write_all(STDOUT_FILENO, chunk, static_cast<size_t>(n)))
                return from_errno("cannot write to standard output");
            at += n;
        }
    }
    fd_ = -1;
    const bool in_place = file_.in_place >= 0;  // a device or FIFO, with no name to make durable
    if (Status renamed = pending_file_commit(file_); !renamed.ok()) return failed("cannot write " + path_ + ": " + renamed.error);
    if (in_place) return succeeded();
    // The new name reaches the disk with the directory.
    const int dir = ::open(directory_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && fsync(dir) == 0;
    if (dir >= 0) close(dir);
    return synced ? succeeded() : from_errno("cannot make " + path_ + " durable");
}
