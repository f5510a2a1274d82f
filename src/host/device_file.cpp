// The screen device file: its path, its checks, and mapping it shared into memory.
//
// A file that is not a screen device is never written: every check runs on the open
// descriptor before anything is mapped. A device of version 1 is taken over.
#include "host/device_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kDeviceBytes = sizeof(ScreenDevice);

// Maps the open device file shared, writable or for reading only; nullptr on failure.
ScreenDevice* map_fd(int fd, bool writable) {
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* p = mmap(nullptr, kDeviceBytes, protection, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<ScreenDevice*>(p);
}

enum DeviceCheck { DEVICE_OK, DEVICE_VERSION_1, DEVICE_BAD };

// What a check found: the kind of file, and the reason when it is no device of use.
struct CheckedDevice {
    DeviceCheck check;
    std::string error;
};

// The reason an errno gives, as one line.
std::string reason(int error) { return std::strerror(error); }

// "wrong size N bytes, expected M"
std::string wrong_size(const struct stat& st) {
    return "not a screen device (wrong size " + std::to_string(st.st_size) + " bytes, expected " +
           std::to_string(kDeviceBytes) + ")";
}

// Checks an open file for being a screen device of this version, or of version 1 to be
// taken over; the reason when it is neither.
CheckedDevice check_device(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return {DEVICE_BAD, reason(errno)};
    if (S_ISDIR(st.st_mode)) return {DEVICE_BAD, "not a screen device (a directory)"};
    if (!S_ISREG(st.st_mode)) return {DEVICE_BAD, "not a screen device (not a regular file)"};
    const uint64_t file_bytes = static_cast<uint64_t>(st.st_size);
    if (file_bytes != kDeviceBytes && file_bytes != kScreenVersion1Bytes) return {DEVICE_BAD, wrong_size(st)};
    char magic[sizeof kScreenMagic];
    uint32_t version = 0, size = 0;
    if (pread(fd, magic, sizeof magic, offsetof(ScreenDevice, magic)) != sizeof magic ||
        pread(fd, &version, sizeof version, offsetof(ScreenDevice, version)) != sizeof version ||
        pread(fd, &size, sizeof size, offsetof(ScreenDevice, size)) != sizeof size)
        return {DEVICE_BAD, "cannot read the header: " + reason(errno)};
    if (std::memcmp(magic, kScreenMagic, sizeof magic) != 0) return {DEVICE_BAD, "not a screen device (wrong magic)"};
    if (version == 1 && size == kScreenVersion1Bytes && file_bytes == kScreenVersion1Bytes) return {DEVICE_VERSION_1, ""};
    if (version != kScreenVersion)
        return {DEVICE_BAD, "not a screen device (version " + std::to_string(version) + ", expected " +
                                std::to_string(kScreenVersion) + ")"};
    if (file_bytes != kDeviceBytes) return {DEVICE_BAD, wrong_size(st)};
    if (size != kDeviceBytes)
        return {DEVICE_BAD, "not a screen device (header size " + std::to_string(size) + ", expected " +
                                std::to_string(kDeviceBytes) + ")"};
    return {DEVICE_OK, ""};
}

// Allocates every block of the device, so that no store into the mapping can fault on a
// full disk (a sparse copy of a device has holes). Nothing in the file changes.
Status allocate_blocks(int fd) {
    const int rc = posix_fallocate(fd, 0, kDeviceBytes);
    return rc == 0 ? succeeded() : failed("cannot allocate its blocks: " + reason(rc));
}

// The temporary name of a new device: a short name in the device's directory, so that
// it can be linked into place and a device name of up to 255 bytes still works.
bool temporary_name(const char* path, char* temp, size_t temp_size) {
    const char* slash = std::strrchr(path, '/');
    const int directory = slash ? static_cast<int>(slash - path + 1) : 0;
    const int n = std::snprintf(temp, temp_size, "%.*s.pc98screen-XXXXXX", directory, path);
    return n >= 0 && static_cast<size_t>(n) < temp_size;
}

// Who a new device file belongs to: its creator, or the owner and group of the file it takes over.
struct DeviceOwner {
    bool keep = false;  // false: the creator's, as any new file
    uid_t user = 0;
    gid_t group = 0;
};

// A new file for a device beside `path`, under a temporary name left in `temp`: of the
// device's size, its blocks allocated (so that a full disk is an error now and not a
// fault later), with the owner and the mode given, mapped writable. Returns 0, or the
// error number with nothing left behind.
int new_device_file(const char* path, DeviceOwner owner, mode_t mode, char (&temp)[PATH_MAX], int& fd,
                    ScreenDevice*& s) {
    if (!temporary_name(path, temp, sizeof temp)) return ENAMETOOLONG;
    fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0) return errno;
    // The owner first: a change of owner clears the set-user and set-group bits of the mode.
    int rc = !owner.keep || fchown(fd, owner.user, owner.group) == 0 ? 0 : errno;
    if (rc == 0 && (fchmod(fd, mode) != 0 || ftruncate(fd, kDeviceBytes) != 0)) rc = errno;
    if (rc == 0) rc = posix_fallocate(fd, 0, kDeviceBytes);
    if (rc == 0 && !(s = map_fd(fd, true))) rc = errno;
    if (rc != 0) {
        close(fd);
        unlink(temp);
    }
    return rc;
}

// Takes a version-1 device over: the same planes, palette and state with the text
// screen and key buffer of power-on added, built complete under a temporary name and
// renamed over the old file, so that no program ever sees a half-made device. The new file
// keeps the old one's owner, group and mode; a program that cannot give it them (another
// user's device, taken over without root) leaves the old device as it is. Holding the old
// file's lock, only one program does it; one that finds the file already replaced does
// nothing. Reading the old file is enough, with the right to write its directory.
// Succeeds when the path is worth opening again.
Status take_over_version1(const char* path, int fd) {
    const auto refused = [](int error) { return failed("cannot take over the version-1 device: " + reason(error)); };
    char real[PATH_MAX], temp[PATH_MAX];
    if (!realpath(path, real)) return refused(errno);  // a symbolic link keeps pointing at the device
    if (flock(fd, LOCK_EX) != 0) return refused(errno);
    struct stat held, now;
    if (fstat(fd, &held) != 0 || stat(real, &now) != 0 || held.st_ino != now.st_ino || held.st_dev != now.st_dev)
        return succeeded();  // already replaced by another program
    if (check_device(fd).check != DEVICE_VERSION_1) return succeeded();
    int out = -1;
    ScreenDevice* s = nullptr;
    const DeviceOwner owner{true, held.st_uid, held.st_gid};
    int rc = new_device_file(real, owner, held.st_mode & 07777, temp, out, s);
    if (rc == 0) {
        const ssize_t n = pread(fd, s, kScreenVersion1Bytes, 0);
        if (n != static_cast<ssize_t>(kScreenVersion1Bytes)) {
            rc = n < 0 ? errno : EIO;
        } else {
            text_screen_power_on(s->text);
            s->version = kScreenVersion;
            s->size = kDeviceBytes;
            if (rename(temp, real) != 0) rc = errno;
        }
        munmap(s, kDeviceBytes);
        close(out);
        if (rc != 0) unlink(temp);
    }
    if (rc == EPERM) return failed("cannot take over the version-1 device: it would not keep its owner and group (" +
                                  reason(rc) + "); its owner or root can");
    return rc == 0 ? succeeded() : refused(rc);
}

// How an attempt to map the path went.
enum AttemptResult {
    kMapped,   // the device is mapped
    kMissing,  // there is no file at the path
    kAgain,    // the path should be opened again (taken over, or changed meanwhile)
    kRefused,  // no device of use: the reason is given
};

struct Attempt {
    AttemptResult result;
    ScreenDevice* screen = nullptr;
    std::string error;
};

// Opens and maps an existing device, taking a version-1 device over first.
Attempt map_existing(const char* path, bool writable) {
    // Non-blocking, so that a FIFO at the path cannot hang the open.
    const int fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {kMissing, nullptr, reason(errno)};
        return {kRefused, nullptr, errno == EISDIR ? "not a screen device (a directory)" : reason(errno)};
    }
    Attempt attempt{kRefused, nullptr, ""};
    CheckedDevice checked = check_device(fd);
    if (checked.check == DEVICE_OK) {
        const Status blocks = writable ? allocate_blocks(fd) : succeeded();
        if (!blocks.ok()) attempt.error = blocks.error;
        else if (!(attempt.screen = map_fd(fd, writable))) attempt.error = "cannot map: " + reason(errno);
        else attempt.result = kMapped;
    } else if (checked.check == DEVICE_VERSION_1) {
        const Status taken = take_over_version1(path, fd);
        attempt = taken.ok() ? Attempt{kAgain, nullptr, ""} : Attempt{kRefused, nullptr, taken.error};
    } else {
        attempt.error = std::move(checked.error);
    }
    close(fd);
    return attempt;
}

// Creates a new device in the power-on state. It is built complete under a temporary
// name beside the path and then linked into place, so that no other program ever sees a
// half-made device; kAgain when a file got to the path first.
Attempt create_new(const char* path, bool writable) {
    char temp[PATH_MAX];
    const mode_t mask = umask(0);
    umask(mask);
    int fd = -1;
    ScreenDevice* s = nullptr;
    int rc = new_device_file(path, DeviceOwner{}, 0666 & ~mask, temp, fd, s);
    if (rc != 0) return {kRefused, nullptr, "cannot create: " + reason(rc)};
    screen_power_on(*s);
    bool placed = false;
    // link() never replaces a file; renameat2 covers file systems without hard links.
    if (link(temp, path) == 0) {
        placed = true;
        unlink(temp);
    } else if (errno != EEXIST && renameat2(AT_FDCWD, temp, AT_FDCWD, path, RENAME_NOREPLACE) == 0) {
        placed = true;
    } else {
        rc = errno;
    }
    if (placed && !writable) {
        munmap(s, kDeviceBytes);
        s = map_fd(fd, false);
        if (!s) rc = errno, placed = false;
    }
    close(fd);
    if (placed) return {kMapped, s, ""};
    if (s) munmap(s, kDeviceBytes);
    unlink(temp);
    return {rc == EEXIST ? kAgain : kRefused, nullptr, "cannot create: " + reason(rc)};
}

// Maps an existing device, or creates one when there is none.
Status map_device(const char* path, bool writable, ScreenDevice*& s) {
    s = nullptr;
    // The file may appear or vanish between the open and the create; try again then.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Attempt a = map_existing(path, writable);
        if (a.result == kMissing) a = create_new(path, writable);
        if (a.result == kMapped) {
            s = a.screen;
            return succeeded();
        }
        if (a.result == kRefused) return failed(a.error);
    }
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) return failed("a symbolic link to a missing file");
    return failed("the file keeps appearing and vanishing");
}

// Maps the device of screen_device_path, or forms the message that says why not.
Status open_device(bool writable, ScreenDevice*& s) {
    s = nullptr;
    std::string path;
    const Status formed = screen_device_path(path);
    if (!formed.ok()) return formed;
    const Status mapped = map_device(path.c_str(), writable, s);
    return mapped.ok() ? mapped : failed("screen device " + path + ": " + mapped.error);
}

}  // namespace

Status screen_device_path(std::string& path) {
    const char* env = std::getenv("PC98_SCREEN");
    const bool from_env = env && *env;
    if (from_env) {
        path = env;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || !*home) return failed("screen device: no home directory for ~/.pc98screen (set PC98_SCREEN)");
        path = std::string(home) + "/.pc98screen";
    }
    if (path.size() < PATH_MAX) return succeeded();
    char shown[80];
    std::snprintf(shown, sizeof shown, "%.64s", path.c_str());
    return failed(std::string("screen device ") + shown + "...: the path " + (from_env ? "in PC98_SCREEN" : "under HOME") +
                  " is longer than a path can be (" + std::to_string(PATH_MAX - 1) + " bytes)");
}

ScreenDevice* screen_device_open_existing() {
    std::string path;
    if (!screen_device_path(path).ok()) return nullptr;
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    ScreenDevice* s = nullptr;
    if (check_device(fd).check == DEVICE_OK && allocate_blocks(fd).ok()) s = map_fd(fd, true);
    close(fd);
    return s;
}

Status screen_device_map(const char* path, ScreenDevice*& s) { return map_device(path, true, s); }

Status screen_device_map_read_only(const char* path, const ScreenDevice*& s) {
    ScreenDevice* mapped = nullptr;
    const Status status = map_device(path, false, mapped);
    s = mapped;
    return status;
}

Status screen_device_open(ScreenDevice*& s) { return open_device(true, s); }

Status screen_device_open_read_only(const ScreenDevice*& s) {
    ScreenDevice* mapped = nullptr;
    const Status status = open_device(false, mapped);
    s = mapped;
    return status;
}
