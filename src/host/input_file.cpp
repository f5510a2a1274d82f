// Picture files opened without waiting, and held mapped under a read lease or read whole.
#include "host/input_file.h"

#include "load/buffer_block.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// The one mapped file, as the signal handlers find it. Changed only with SIGIO blocked.
struct HeldMapping {
    int fd = -1;              // the leased descriptor; -1 while no file is mapped
    bool leased = false;      // the file's pages are under the walk, not yet a private copy
    bool cut = false;         // the copy could not read every byte: zeros stand for the rest
    bool changed = false;     // the copy found the file changed since it was leased
    uint8_t* base = nullptr;  // the file's pages, then zero pages up to the last spare byte
    size_t file_bytes = 0;    // the pages that map the file
    size_t all_bytes = 0;     // those and the rest of the spare bytes' pages
    int32_t length = 0;       // the file's length when leased
    timespec written{};       // its last change when leased
};
HeldMapping held;
// The actions before ours, for the signals that are not ours to take.
struct sigaction before_lease_break, before_lost_page;

// Puts a private copy of the file's bytes in place of its mapping, then lets the lease
// go: from here on the pages under the walk are the process's own. The copy is read from
// the descriptor, never through the mapping, so a file already cut short or unreadable
// gives zeros where its bytes are gone. Without memory for a copy the pages become zeros,
// which need none. The kernel ends a lease that is not let go in time (the process was
// stopped), and another program may have changed the file since: the copy then holds
// what it found, and says so. Only system calls: it runs in the signal handlers.
void take_private_copy() {
    const auto length = static_cast<size_t>(held.length);
    size_t done = 0;
    struct stat now {};
    held.changed = fstat(held.fd, &now) != 0 || now.st_size != held.length ||
                   now.st_mtim.tv_sec != held.written.tv_sec || now.st_mtim.tv_nsec != held.written.tv_nsec;
    void* copy = mmap(held.base, held.file_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS,
                      -1, 0);
    if (copy == MAP_FAILED) {
        mmap(held.base, held.file_bytes, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    } else {
        while (done < length) {
            const ssize_t n = pread(held.fd, held.base + done, length - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        mprotect(held.base, held.file_bytes, PROT_READ);
    }
    fcntl(held.fd, F_SETLEASE, F_UNLCK);
    held.leased = false;
    held.cut = done < length;
}

// A signal that is not ours goes to the action there was before.
void pass_on(const struct sigaction& before, int sig, siginfo_t* info, void* context) {
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(sig, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        signal(sig, SIG_DFL);
        raise(sig);  // delivered, by its default action, once this handler returns
    } else if (before.sa_handler != SIG_IGN) {
        before.sa_handler(sig);
    }
}

// SIGIO from the kernel: a lease break, another program waits to change the held file.
// One that a program sends (kill, sigqueue) is not ours.
void on_lease_break(int sig, siginfo_t* info, void* context) {
    if (info->si_code <= 0) {
        pass_on(before_lease_break, sig, info, context);
        return;
    }
    const int saved_errno = errno;
    if (held.leased && info->si_fd == held.fd) take_private_copy();
    errno = saved_errno;
}

// SIGBUS from a page of the mapped file that cannot be had: one the medium cannot read,
// or one gone with a lease the kernel ended (it does so when the holder does not give it
// up within lease-break-time, as while the process is stopped). The copy takes its place
// and the access is made again, on it. Any other SIGBUS is not ours.
void on_lost_page(int sig, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    const auto base = reinterpret_cast<uintptr_t>(held.base);
    if (info->si_code <= 0 || !held.leased || at < base || at >= base + held.file_bytes) {
        pass_on(before_lost_page, sig, info, context);
        return;
    }
    const int saved_errno = errno;
    take_private_copy();
    errno = saved_errno;
}

// Blocks SIGIO while the held mapping changes; `before` is the mask to restore.
void block_lease_breaks(sigset_t& before) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGIO);
    sigprocmask(SIG_BLOCK, &only, &before);
}

// Installs the handler for the signal, keeping the action it replaces; neither of ours
// runs inside the other.
bool install(int sig, void (*handler)(int, siginfo_t*, void*), struct sigaction& before) {
    struct sigaction ours{};
    ours.sa_sigaction = handler;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    sigaddset(&ours.sa_mask, SIGIO);
    sigaddset(&ours.sa_mask, SIGBUS);
    return sigaction(sig, &ours, &before) == 0;
}

// Installs both handlers, once; false when they are not in place.
bool install_handlers() {
    static const bool installed =
        install(SIGIO, on_lease_break, before_lease_break) && install(SIGBUS, on_lost_page, before_lost_page);
    return installed;
}

size_t round_up(size_t n, size_t page) { return (n + page - 1) / page * page; }

// Maps the leased file of `length` bytes, last changed at `written`, with zero pages
// behind it for the spare bytes.
bool map_file(int fd, int32_t length, const timespec& written) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t file_bytes = round_up(static_cast<size_t>(length), page);
    const size_t all_bytes = round_up(static_cast<size_t>(length) + kSpareBytes, page);
    void* area = mmap(nullptr, all_bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) return false;
    // Bytes of the last file page past the file's end read as zero.
    if (mmap(area, file_bytes, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        munmap(area, all_bytes);
        return false;
    }
    held = {fd, true, false, false, static_cast<uint8_t*>(area), file_bytes, all_bytes, length, written};
    return true;
}

// Whether a file of this length is mapped.
bool maps(off_t length) { return length >= kMapFromBytes && length <= kMaxBufferLength; }

// Leases and maps the file; false, with the descriptor as it was, when either fails.
bool hold_leased(int fd, PictureInput& input) {
    sigset_t before;
    block_lease_breaks(before);
    bool mapped = false;
    if (install_handlers() && fcntl(fd, F_SETSIG, SIGIO) == 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        struct stat st;  // the length as leased: no program can change it now
        mapped = fstat(fd, &st) == 0 && maps(st.st_size) && map_file(fd, static_cast<int32_t>(st.st_size), st.st_mtim);
        if (!mapped) fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (mapped) take_buffer_block(input, held.base, held.length);
    return mapped;
}

}  // namespace

int open_input_file(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

ReadResult hold_input_file(int fd, PictureInput& input) {
    struct stat st;
    if (fstat(fd, &st) == 0 && maps(st.st_size) && hold_leased(fd, input)) return kReadDone;
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return kReadNoMemory;
    }
    return read_into_buffer(input, file);
}

ReadResult release_input_file(PictureInput& input) {
    if (!held.base || input.buffer != held.base) {
        release_buffer(input);
        return kReadDone;
    }
    sigset_t before;
    block_lease_breaks(before);
    const bool cut = held.cut || held.changed;
    munmap(held.base, held.all_bytes);
    close(held.fd);  // the lease, if still held, goes with the descriptor
    held = {};
    sigprocmask(SIG_SETMASK, &before, nullptr);
    input = PictureInput{};
    return cut ? kReadError : kReadDone;
}
