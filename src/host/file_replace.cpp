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

Status replace_file(const std::string& path, const void* data, size_t size, FileSync sync) {
    const size_t slash = path.rfind('/');
    std::string temp = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + partial_prefix() +
                       std::to_string(getpid()) + "-XXXXXX";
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

void remove_stale_partial_files(const std::string& directory, size_t largest) {
    DIR* d = opendir(directory.c_str());
    if (!d) return;
    const int fd = dirfd(d);
    while (const dirent* e = readdir(d))
        if (is_stale(fd, e->d_name, largest)) unlinkat(fd, e->d_name, 0);
    closedir(d);
}
