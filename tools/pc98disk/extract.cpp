// Copying files out of an image.
#include "extract.h"

#include "host/fd_write.h"
#include "host/file_replace.h"
#include "host/shown_name.h"
#include "pc98/shift_jis.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

// A directory descriptor, closed with the object.
struct DirFd {
    int fd = -1;
    ~DirFd() {
        if (fd >= 0) close(fd);
    }
};

// The path's parts in UTF-8, or why one cannot be a name on the host.
Status safe_parts(const std::string& cp932_path, std::vector<std::string>& parts) {
    std::string utf8;
    if (!cp932_to_utf8(cp932_path, utf8) || !is_utf8(utf8.data(), utf8.size()))
        return failed("its name is not code page 932; it is not written");
    size_t start = 0;
    while (true) {
        const size_t slash = utf8.find('/', start);
        const std::string part = utf8.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return failed("its name cannot be a file name; it is not written");
        for (const char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\')
                return failed("its name holds a character that file names should not; it is not written");
        parts.push_back(part);
        if (slash == std::string::npos) return succeeded();
        start = slash + 1;
    }
}

// Opens (making it when missing) the directory `name` in `parent`, never through a link.
Status enter_directory(int parent, const std::string& name, DirFd& dir) {
    if (mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST)
        return failed("directory " + shown_name(name) + " cannot be made: " + std::strerror(errno));
    dir.fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir.fd < 0)
        return failed("directory " + shown_name(name) + " cannot be opened (a file or link of that name is in the way)");
    return succeeded();
}

// Writes one file of the image into the directory open as `root`.
Status extract_file(const ImageFile& file, int root, const std::vector<std::string>& parts) {
    std::vector<DirFd> dirs(parts.size());
    int at = root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (Status entered = enter_directory(at, parts[i], dirs[i]); !entered.ok()) return entered;
        at = dirs[i].fd;
    }
    // Through the directory's descriptor, so the file lands in the directory just checked.
    const std::string path = "/proc/self/fd/" + std::to_string(at) + "/" + parts.back();
    PendingFile out;
    if (Status opened = pending_file_open(path, out); !opened.ok()) return opened;
    const Status read = read_fat_file(file.volume->fat, *file.file, [&](const uint8_t* data, size_t length) {
        if (write_all(out.fd, reinterpret_cast<const char*>(data), length)) return succeeded();
        return failed(std::strerror(errno ? errno : EIO));
    });
    if (!read.ok()) {
        pending_file_abandon(out);
        return read;
    }
    return pending_file_commit(out, FileSync::kNone);
}

}  // namespace

bool extract_files(const std::vector<ImageFile>& files, const std::string& dir, const Complaint& complain) {
    std::error_code failure;
    std::filesystem::create_directories(dir, failure);
    DirFd root;
    root.fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root.fd < 0) {
        complain(dir, failure ? failure.message() : std::strerror(errno));
        return false;
    }
    bool all = true;
    std::map<std::string, int> written;  // each output path and the partition it came from
    for (const ImageFile& file : files) {
        const std::string shown = shown_name(utf8_path(file.file->path));
        std::vector<std::string> parts;
        Status done = safe_parts(file.file->path, parts);
        const int partition = file.volume->partition.number;
        if (done.ok()) {
            const auto [earlier, fresh] = written.emplace(file.file->path, partition);
            if (!fresh && earlier->second == partition) continue;  // matched by two patterns
            if (!fresh)
                done = failed("partition " + std::to_string(earlier->second) +
                              " has a file of that path too; it is not written twice (N:PATTERN picks partition N)");
        }
        if (done.ok()) done = extract_file(file, root.fd, parts);
        if (!done.ok()) complain(shown, done.error), all = false;
    }
    if (syncfs(root.fd) != 0) complain(dir, std::string("cannot make the files durable: ") + std::strerror(errno)), all = false;
    return all;
}
