// Whole-file replacement through a temporary file and a rename; writing in place what is
// no file to replace.
#include "host/file_replace.h"

#include "host/fd_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

// The directory part of a path: "." for a bare name.
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the directory is a process's descriptors in /proc (/proc/PID/fd), whose entries
// stand for open files rather than names.
bool is_descriptor_directory(const std::string& directory) {
    char* real = realpath(directory.c_str(), nullptr);
    if (!real) return false;
    const std::string name = real;
    std::free(real);
    struct statfs fs {};
    return name.size() > 3 && name.compare(name.size() - 3, 3, "/fd") == 0 && statfs(name.c_str(), &fs) == 0 &&
           fs.f_type == PROC_SUPER_MAGIC;
}

// Whether the path, or a link it leads through, is a process's descriptor (/dev/stdout,
// /dev/fd/1, /proc/self/fd/1): replacing the link would only take a name from /dev or fail.
bool names_a_descriptor(std::string path) {
    for (int links = 0; links < 40; ++links) {  // the kernel's own bound on a chain of links
        if (is_descriptor_directory(directory_of(path))) return true;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        target[n] = 0;
        path = target[0] == '/' ? std::string(target) : directory_of(path) + "/" + target;
    }
    return false;
}

// Opens what the name holds to write into it in place, as cp does, when it is no file to
// replace; `in_place` stays unset for a file or directory that takes the safe replace.
Status open_in_place(const std::string& path, PendingFile& file) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return succeeded();  // nothing there yet, or a dangling link
    if (S_ISSOCK(st.st_mode)) return failed("it is a socket, which cannot be written into as a file");
    const bool descriptor = names_a_descriptor(path);
    if (!descriptor && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return succeeded();
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(std::string("cannot write into it: ") + std::strerror(errno));
    // A regular file that took the name meanwhile is replaced as any other.
    if (fstat(fd, &st) != 0 || (!descriptor && S_ISREG(st.st_mode))) {
        close(fd);
        return succeeded();
    }
    file.fd = open(P_tmpdir, O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (file.fd < 0) {
        const int failure = errno;
        close(fd);
        return failed(std::string("cannot make a temporary file in ") + P_tmpdir + ": " + std::strerror(failure));
    }
    file.in_place = fd;
    return succeeded();
}

// Copies the gathered bytes into what is written in place; a regular file (reached by a
// descriptor's name) is emptied first and made durable when asked.
bool copy_in_place(const PendingFile& file, FileSync sync) {
    struct stat st {};
    if (fstat(file.in_place, &st) != 0) return false;
    const bool regular = S_ISREG(st.st_mode);
    if (regular && ftruncate(file.in_place, 0) != 0) return false;
    char chunk[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = pread(file.fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && !write_all(file.in_place, chunk, static_cast<size_t>(n)))) return false;
        if (n == 0) break;
        at += n;
    }
    return !regular || sync == FileSync::kNone || fsync(file.in_place) == 0;
}

// Commits an output written in place.
Status commit_in_place(PendingFile& file, FileSync sync) {
    bool ok = copy_in_place(file, sync);
    int failure = ok ? 0 : errno;
    if (close(file.in_place) != 0 && ok) ok = false, failure = errno;
    close(file.fd);
    file.fd = file.in_place = -1;
    return ok ? succeeded() : failed(std::strerror(failure ? failure : EIO));
}

}  // namespace

Status pending_file_open(const std::string& path, PendingFile& file) {
    file.path = path;
    file.temp.clear();
    file.fd = file.in_place = -1;
    if (Status opened = open_in_place(path, file); !opened.ok() || file.in_place >= 0) return opened;
    const size_t slash = path.rfind('/');
    file.temp = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + partial_prefix() +
                std::to_string(getpid()) + "-XXXXXX";
    file.fd = mkostemp(file.temp.data(), O_CLOEXEC);  // not into a command run beside the writer
    if (file.fd < 0) return failed(std::string("cannot create a temporary file beside it: ") + std::strerror(errno));
    // mkstemp makes the file private; give it the mode of an ordinary new file. The mask
    // is read once: reading it sets it, which threads writing at once must not race on.
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    if (fchmod(file.fd, 0666 & ~mask) == 0) return succeeded();
    const int failure = errno;
    pending_file_abandon(file);
    return failed(std::strerror(failure));
}

namespace {

// Makes the temporary file durable when asked and closes it; false with errno on failure.
bool close_temporary(PendingFile& file, FileSync sync) {
    bool ok = sync == FileSync::kNone || fsync(file.fd) == 0;
    int failure = ok ? 0 : errno;
    if (close(file.fd) != 0 && ok) ok = false, failure = errno;
    file.fd = -1;
    errno = failure;
    return ok;
}

}  // namespace

Status pending_file_write(const std::string& path, const void* data, size_t size, PendingFile& file, FileSync sync) {
    if (Status opened = pending_file_open(path, file); !opened.ok()) return opened;
    if (!write_all(file.fd, static_cast<const char*>(data), size) || (file.in_place < 0 && !close_temporary(file, sync))) {
        const int failure = errno;
        pending_file_abandon(file);
        return failed(std::strerror(failure ? failure : EIO));
    }
    return succeeded();
}

Status pending_file_commit(PendingFile& file, FileSync sync) {
    if (file.in_place >= 0) return commit_in_place(file, sync);
    bool ok = file.fd < 0 || close_temporary(file, sync);
    int failure = ok ? 0 : errno;
    if (ok && std::rename(file.temp.c_str(), file.path.c_str()) != 0) ok = false, failure = errno;
    if (ok) return succeeded();
    unlink(file.temp.c_str());
    return failed(std::strerror(failure ? failure : EIO));
}

void pending_file_abandon(PendingFile& file) {
    if (file.fd >= 0) close(file.fd);
    if (file.in_place >= 0) close(file.in_place);
    file.fd = file.in_place = -1;
    if (!file.temp.empty()) unlink(file.temp.c_str());
}

Status replace_file(const std::string& path, const void* data, size_t size, FileSync sync) {
    PendingFile file;
    if (Status written = pending_file_write(path, data, size, file, sync); !written.ok()) return written;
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
