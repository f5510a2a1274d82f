// Whole-file replacement through a temporary file and a rename.
#include "host/file_replace.h"

#include "host/fd_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr char kPartialLead[] = ".partial-";
constexpr size_t kRandomPart = 6;     // mkstemp's XXXXXX
constexpr time_t kStaleSeconds = 60;  // a writer takes a moment; a file this long untouched is left over

// ".partial-PROGRAM-" for this program.
std::string partial_prefix() { return std::string(kPartialLead) + program_invocation_short_name + "-"; }

// The process id in "PID-XXXXXX", the rest of a name after the prefix; 0 when it is not of that form.
pid_t writer_of(const char* rest) {
    const char* end = rest + std::strlen(rest);
    int pid = 0;
    const auto [dash, failure] = std::from_chars(rest, end, pid);
    if (failure != std::errc{} || pid <= 0 || *dash != '-' || static_cast<size_t>(end - dash - 1) != kRandomPart)
        return 0;
    return pid;
}

// True for a temporary file of this program's that nothing will ever finish or remove.
bool is_stale(int directory, const char* name, size_t largest) {
    const std::string prefix = partial_prefix();
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
    const pid_t writer = writer_of(name + prefix.size());
    if (writer == 0 || writer == getpid()) return false;
    if (kill(writer, 0) == 0 || errno != ESRCH) return false;  // its writer may still run
    struct stat st;
    if (fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && static_cast<size_t>(st.st_size) <= largest &&
           st.st_mtime + kStaleSeconds < std::time(nullptr);
}

}  // namespace

Status pending_file_open(const std::string& path, PendingFile& file) {
    const size_t slash = path.rfind('/');
    file.path = path;
    file.temp = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + partial_prefix() +
                std::to_string(getpid()) + "-XXXXXX";
    file.fd = mkostemp(file.temp.data(), O_CLOEXEC);  // not into a command run beside the writer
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

void remove_stale_partial_files(const std::string& directory, size_t largest) {
    DIR* d = opendir(directory.c_str());
    if (!d) return;
    const int fd = dirfd(d);
    while (const dirent* e = readdir(d))
        if (is_stale(fd, e->d_name, largest)) unlinkat(fd, e->d_name, 0);
    closedir(d);
}
