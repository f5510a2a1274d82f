// Every tool's named output when the name is a FIFO: the bytes go into it, as cp writes
// them, and it stays a FIFO; standard output by a name of its descriptor works as "-" does.
#include "support/child.h"
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct FifoCase {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string fifo;   // the output's name, made a FIFO in the run's directory
    std::string magic;  // how its bytes begin
};

const FifoCase kFifoCases[] = {
    {.name = "zrvthumb", .program = "zrvthumb", .args = {"ONE.ZRV", "OUT.png"}, .fifo = "OUT.png", .magic = "\x89PNG"},
    {.name = "pc98screen png", .program = "pc98screen", .args = {"png", "OUT.png"}, .fifo = "OUT.png", .magic = "\x89PNG"},
    {.name = "pc98screen dump", .program = "pc98screen", .args = {"dump", "OUT.dev"}, .fifo = "OUT.dev", .magic = ""},
    {.name = "pc98screen record",
     .program = "pc98screen",
     .args = {"record", "OUT.gif", "--max=0.1"},
     .fifo = "OUT.gif",
     .magic = "GIF89a"},
    {.name = "zrvunpack manifest", .program = "zrvunpack", .args = {"-q", "ONE.ZRV"}, .fifo = "ONE.json", .magic = "{"},
    {.name = "zrvunpack sheet", .program = "zrvunpack", .args = {"--sheet=OUT.png", "ONE.ZRV"}, .fifo = "OUT.png",
     .magic = "\x89PNG"},
    {.name = "zrvpack", .program = "zrvpack", .args = {"in.png", "-o", "OUT.P"}, .fifo = "OUT.P", .magic = ""},
    {.name = "magdsave", .program = "magdsave", .args = {"-s0,0,15,15", "OUT.MAG"}, .fifo = "OUT.MAG", .magic = "MAKI02"},
    {.name = "pngdsave", .program = "pngdsave", .args = {"-s0,0,15,15", "OUT.MAG"}, .fifo = "OUT.PNG", .magic = "\x89PNG"},
};

class OutputIntoFifo : public testing::TestWithParam<FifoCase> {};

TEST_P(OutputIntoFifo, TheReaderGetsTheBytesAndTheFifoStays) {
    const FifoCase& c = GetParam();
    DeviceDir d;
    d.screen();
    write_file(d.dir.file("ONE.ZRV"), tiny_zrv(0, 0, "abcd"));
    PngInput png;
    png.width = 16, png.height = 8, png.bit_depth = 8, png.color_type = 3;
    png.palette = {{0, 0, 0}, {255, 255, 255}};
    for (int i = 0; i < 16 * 8; ++i) png.samples.push_back(i % 3 == 0);
    ASSERT_EQ(write_png_input(d.dir.file("in.png"), png), "");
    const std::string fifo = d.dir.file(c.fifo), got = d.dir.file("got");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The reader waits for a writer; one that never comes leaves it to be killed.
    const pid_t reader = start_child([&] {
        const int from = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        if (from < 0) _exit(1);
        std::string bytes;
        char chunk[4096];
        for (ssize_t n; (n = read(from, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<size_t>(n));
        write_file(got, bytes);
    });
    ASSERT_GT(reader, 0);

    const ProcessResult r = d.run(c.program, c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const int status = finish_child(reader, 20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader got no writer";
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "replaced by a file";
    const std::string bytes = file_exists(got) ? read_file(got) : "";
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic);
    for (const auto& entry : std::filesystem::directory_iterator(d.dir.path))
        EXPECT_NE(entry.path().filename().string().rfind(".partial-", 0), 0u) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Tools, OutputIntoFifo, testing::ValuesIn(kFifoCases), RowName());

// Standard output by a name that leads to its descriptor: a link like /dev/stdout (made in
// the test's own directory, so that a fault replaces only that link, never the system's)
// and /dev/fd/1.
TEST(OutputByDescriptorName, IntoAPipeCarriesThePng) {
    DeviceDir d;
    d.screen();
    ASSERT_EQ(symlink("/proc/self/fd/1", d.dir.file("stdout").c_str()), 0);
    for (const std::string name : {"stdout", "/dev/fd/1"}) {
        const ProcessResult r = d.run("pc98screen", {"png", name});
        EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out.substr(0, 4), "\x89PNG") << name;
    }
    struct stat st {};
    ASSERT_EQ(lstat(d.dir.file("stdout").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
