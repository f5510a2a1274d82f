// A replaced output whose name is no file to replace: a device node, a link to a FIFO and
// a descriptor's name are written into and stay what they are; a socket is refused.
#include "host/file_replace.h"
#include "support/child.h"
#include "support/process.h"
#include "support/status_assert.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

const std::string kBytes = "the whole output";

TEST(OutputInPlace, ADeviceNodeStaysTheDevice) {
    TempDir dir;
    // As root, a null device of the test's own; never the system's, which a fault would remove.
    std::string device = "/dev/null";
    if (geteuid() == 0) {
        struct statvfs fs {};
        ASSERT_EQ(statvfs(dir.path.c_str(), &fs), 0);
        if (fs.f_flag & ST_NODEV) GTEST_SKIP() << dir.path << " is on a file system whose devices cannot be opened";
        device = dir.file("null");
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
    }
    EXPECT_TRUE(is_ok(replace_file(device, kBytes.data(), kBytes.size())));
    struct stat st {};
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
}

TEST(OutputInPlace, ALinkToAFifoFeedsItsReader) {
    TempDir dir;
    const std::string fifo = dir.file("fifo"), link = dir.file("OUT.png"), got = dir.file("got");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink("fifo", link.c_str()), 0);
    const pid_t reader = start_child([&] {
        const int from = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char chunk[256];
        const ssize_t n = from < 0 ? -1 : read(from, chunk, sizeof chunk);
        if (n > 0) write_file(got, std::string(chunk, static_cast<size_t>(n)));
    });
    ASSERT_GT(reader, 0);
    EXPECT_TRUE(is_ok(replace_file(link, kBytes.data(), kBytes.size())));
    const int status = finish_child(reader, 20);
    EXPECT_TRUE(WIFEXITED(status)) << "the reader got no writer";
    EXPECT_TRUE(file_exists(got) && read_file(got) == kBytes);
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(OutputInPlace, ADescriptorsNameWritesItsFileWhole) {
    TempDir dir;
    const std::string file = dir.file("out");
    write_file(file, "an earlier and longer content of the file");
    const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(is_ok(replace_file("/proc/self/fd/" + std::to_string(fd), kBytes.data(), kBytes.size())));
    close(fd);
    EXPECT_EQ(read_file(file), kBytes);
}

TEST(OutputInPlace, ASocketIsRefusedAndStays) {
    TempDir dir;
    const std::string path = dir.file("sock");
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    const Status written = replace_file(path, kBytes.data(), kBytes.size());
    close(s);
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.error.find("socket"), std::string::npos) << written.error;
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

}  // namespace
