// The screen device file: its path, its checks, and mapping it shared into memory.
//
// A file that is not a screen device is never written: every check runs on the open
// descriptor before anything is mapped. A device of version 1 is taken over.
#include "pc98/device_file.h"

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

namespace {

constexpr size_t kDeviceBytes = sizeof(ScreenDevice);

// Maps the open device file shared, writable or for reading only; nullptr on failure.
ScreenDevice* map_fd(int fd, bool writable) {
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* p = mmap(nullptr, kDeviceBytes, protection, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<ScreenDevice*>(p);
}

enum DeviceCheck { DEVICE_OK, DEVICE_VERSION_1, DEVICE_BAD };

// Checks an open file for being a screen device of this version, or of version 1 to be
// taken over; the reason when it is neither.
DeviceCheck check_device(int fd, char* error, size_t error_size) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        std::snprintf(error, error_size, "%s", std::strerror(errno));
        return DEVICE_BAD;
    }
    if (S_ISDIR(st.st_mode)) {
        std::snprintf(error, error_size, "not a screen device (a directory)");
        return DEVICE_BAD;
    }
    if (!S_ISREG(st.st_mode)) {
        std::snprintf(error, error_size, "not a screen device (not a regular file)");
        return DEVICE_BAD;
    }
    const uint64_t file_bytes = static_cast<uint64_t>(st.st_size);
    if (file_bytes != kDeviceBytes && file_bytes != kScreenVersion1Bytes) {
        std::snprintf(error, error_size, "not a screen device (wrong size %lld bytes, expected %zu)",
                      static_cast<long long>(st.st_size), kDeviceBytes);
        return DEVICE_BAD;
    }
    char magic[sizeof kScreenMagic];
    uint32_t version = 0, size = 0;
    if (pread(fd, magic, sizeof magic, offsetof(ScreenDevice, magic)) != sizeof magic ||
        pread(fd, &version, sizeof version, offsetof(ScreenDevice, version)) != sizeof version ||
        pread(fd, &size, sizeof size, offsetof(ScreenDevice, size)) != sizeof size) {
        std::snprintf(error, error_size, "cannot read the header: %s", std::strerror(errno));
        return DEVICE_BAD;
    }
    if (std::memcmp(magic, kScreenMagic, sizeof magic) != 0) {
        std::snprintf(error, error_size, "not a screen device (wrong magic)");
        return DEVICE_BAD;
    }
    if (version == 1 && size == kScreenVersion1Bytes && file_bytes == kScreenVersion1Bytes) return DEVICE_VERSION_1;
    if (version != kScreenVersion) {
        std::snprintf(error, error_size, "not a screen device (version %u, expected %u)", version, kScreenVersion);
        return DEVICE_BAD;
    }
    if (file_bytes != kDeviceBytes) {
        std::snprintf(error, error_size, "not a screen device (wrong size %lld bytes, expected %zu)",
                      static_cast<long long>(st.st_size), kDeviceBytes);
        return DEVICE_BAD;
    }
    if (size != kDeviceBytes) {
        std::snprintf(error, error_size, "not a screen device (header size %u, expected %zu)", size, kDeviceBytes);
        return DEVICE_BAD;
    }
    return DEVICE_OK;
}

// Allocates every block of the device, so that no store into the mapping can fault on a
// full disk (a sparse copy of a device has holes). Nothing in the file changes.
bool allocate_blocks(int fd, char* error, size_t error_size) {
    const int rc = posix_fallocate(fd, 0, kDeviceBytes);
    if (rc == 0) return true;
    std::snprintf(error, error_size, "cannot allocate its blocks: %s", std::strerror(rc));
    return false;
}

// The temporary name of a new device: a short name in the device's directory, so that
// it can be linked into place and a device name of up to 255 bytes still works.
bool temporary_name(const char* path, char* temp, size_t temp_size) {
    const char* slash = std::strrchr(path, '/');
    const int directory = slash ? static_cast<int>(slash - path + 1) : 0;
    const int n = std::snprintf(temp, temp_size, "%.*s.pc98screen-XXXXXX", directory, path);
    return n >= 0 && static_cast<size_t>(n) < temp_size;
}

// A new file for a device beside `path`, under a temporary name left in `temp`: of the
// device's size, its blocks allocated (so that a full disk is an error now and not a
// fault later), with the mode given, mapped writable. Returns 0, or the error number with
// nothing left behind.
int new_device_file(const char* path, mode_t mode, char (&temp)[PATH_MAX], int& fd, ScreenDevice*& s) {
    if (!temporary_name(path, temp, sizeof temp)) return ENAMETOOLONG;
    fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = fchmod(fd, mode) == 0 && ftruncate(fd, kDeviceBytes) == 0 ? 0 : errno;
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
// renamed over the old file, so that no program ever sees a half-made device. Holding
// the old file's lock, only one program does it; one that finds the file already
// replaced does nothing. Reading the old file is enough, with the right to write its
// directory. True when the path is worth opening again.
bool take_over_version1(const char* path, int fd, char* error, size_t error_size) {
    char real[PATH_MAX], temp[PATH_MAX];
    if (!realpath(path, real)) {  // a symbolic link keeps pointing at the device
        std::snprintf(error, error_size, "cannot take over the version-1 device: %s", std::strerror(errno));
        return false;
    }
    if (flock(fd, LOCK_EX) != 0) {
        std::snprintf(error, error_size, "cannot take over the version-1 device: %s", std::strerror(errno));
        return false;
    }
    struct stat held, now;
    if (fstat(fd, &held) != 0 || stat(real, &now) != 0 || held.st_ino != now.st_ino || held.st_dev != now.st_dev)
        return true;  // already replaced by another program
    if (check_device(fd, error, error_size) != DEVICE_VERSION_1) return true;
    int out = -1;
    ScreenDevice* s = nullptr;
    int rc = new_device_file(real, held.st_mode & 07777, temp, out, s);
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
    if (rc != 0) {
        std::snprintf(error, error_size, "cannot take over the version-1 device: %s", std::strerror(rc));
        return false;
    }
    return true;
}

// Opens and maps an existing device, taking a version-1 device over first. Sets
// `missing` when there is no file at the path, `again` when the path should be opened again.
ScreenDevice* map_existing(const char* path, bool writable, bool& missing, bool& again, char* error,
                           size_t error_size) {
    missing = again = false;
    // Non-blocking, so that a FIFO at the path cannot hang the open.
    int fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) missing = true;
        if (errno == EISDIR) std::snprintf(error, error_size, "not a screen device (a directory)");
        else std::snprintf(error, error_size, "%s", std::strerror(errno));
        return nullptr;
    }
    ScreenDevice* s = nullptr;
    const DeviceCheck check = check_device(fd, error, error_size);
    if (check == DEVICE_OK && (!writable || allocate_blocks(fd, error, error_size))) {
        s = map_fd(fd, writable);
        if (!s) std::snprintf(error, error_size, "cannot map: %s", std::strerror(errno));
    } else if (check == DEVICE_VERSION_1) {
        again = take_over_version1(path, fd, error, error_size);
    }
    close(fd);
    return s;
}

// Creates a new device in the power-on state. It is built complete under a temporary
// name beside the path and then linked into place, so that no other program ever sees a
// half-made device; `exists` is set when a file got to the path first.
ScreenDevice* create_new(const char* path, bool writable, bool& exists, char* error, size_t error_size) {
    exists = false;
    char temp[PATH_MAX];
    const mode_t mask = umask(0);
    umask(mask);
    int fd = -1;
    ScreenDevice* s = nullptr;
    int rc = new_device_file(path, 0666 & ~mask, temp, fd, s);
    if (rc != 0) {
        std::snprintf(error, error_size, "cannot create: %s", std::strerror(rc));
        return nullptr;
    }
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
    if (!placed) {
        exists = rc == EEXIST;
        std::snprintf(error, error_size, "cannot create: %s", std::strerror(rc));
        if (s) munmap(s, kDeviceBytes);
        s = nullptr;
        unlink(temp);
    }
    close(fd);
    return s;
}

// Maps an existing device, or creates one when there is none.
ScreenDevice* map_device(const char* path, bool writable, char* error, size_t error_size) {
    // The file may appear or vanish between the open and the create; try again then.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool missing = false, again = false, exists = false;
        if (ScreenDevice* s = map_existing(path, writable, missing, again, error, error_size)) return s;
        if (again) continue;
        if (!missing) return nullptr;
        if (ScreenDevice* s = create_new(path, writable, exists, error, error_size)) return s;
        if (!exists) return nullptr;
    }
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
        std::snprintf(error, error_size, "a symbolic link to a missing file");
    else
        std::snprintf(error, error_size, "the file keeps appearing and vanishing");
    return nullptr;
}

// Maps the device of screen_device_path, or forms the message that says why not.
ScreenDevice* open_device(bool writable, char* message, size_t message_size) {
    char path[PATH_MAX];
    switch (screen_device_path(path, sizeof path)) {
    case kDevicePathNoHome:
        std::snprintf(message, message_size, "screen device: no home directory for ~/.pc98screen (set PC98_SCREEN)");
        return nullptr;
    case kDevicePathTooLong: {
        const char* env = std::getenv("PC98_SCREEN");
        const bool from_env = env && *env;
        std::snprintf(message, message_size, "screen device %.64s...: the path %s is longer than a path can be (%d bytes)",
                      path, from_env ? "in PC98_SCREEN" : "under HOME", PATH_MAX - 1);
        return nullptr;
    }
    case kDevicePathFormed:
        break;
    }
    char error[256];
    ScreenDevice* s = map_device(path, writable, error, sizeof error);
    if (!s) std::snprintf(message, message_size, "screen device %s: %s", path, error);
    return s;
}

}  // namespace

DevicePath screen_device_path(char* out, size_t out_size) {
    const char* env = std::getenv("PC98_SCREEN");
    int n;
    if (env && *env) {
        n = std::snprintf(out, out_size, "%s", env);
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || !*home) return kDevicePathNoHome;
        n = std::snprintf(out, out_size, "%s/.pc98screen", home);
    }
    return n >= 0 && static_cast<size_t>(n) < out_size ? kDevicePathFormed : kDevicePathTooLong;
}

ScreenDevice* screen_device_open_existing() {
    char path[PATH_MAX], error[256];
    if (screen_device_path(path, sizeof path) != kDevicePathFormed) return nullptr;
    const int fd = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    ScreenDevice* s = nullptr;
    if (check_device(fd, error, sizeof error) == DEVICE_OK && allocate_blocks(fd, error, sizeof error))
        s = map_fd(fd, true);
    close(fd);
    return s;
}

ScreenDevice* screen_device_map(const char* path, char* error, size_t error_size) {
    return map_device(path, true, error, error_size);
}

const ScreenDevice* screen_device_map_read_only(const char* path, char* error, size_t error_size) {
    return map_device(path, false, error, error_size);
}

ScreenDevice* screen_device_open(char* message, size_t message_size) {
    return open_device(true, message, message_size);
}

const ScreenDevice* screen_device_open_read_only(char* message, size_t message_size) {
    return open_device(false, message, message_size);
}
