// zrvl -R writes the palette file once per change of its bytes, and the file on disk is at
// every moment one it wrote whole.
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Palette bytes with `mark` at every value, so that palettes are told apart.
std::string palette(char mark) { return std::string(48, mark); }

// A .P file of one-byte pictures in the given palettes, one letter a palette.
std::string pictures_in(const std::string& palettes) {
    std::string file;
    for (char mark : palettes) file += tiny_zrv(0, 0, std::string("\x81\0\0\0", 4), palette(mark));
    return file;
}

// The renames that put a finished file under `name` in the watched directory. Each
// rename's move from its temporary name is watched too: inotify folds identical events in
// a row into one.
class RenameWatch {
public:
    explicit RenameWatch(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~RenameWatch() { close(fd_); }
    bool ok() const { return fd_ >= 0; }
    // How many renames onto `name` happened since the watch began.
    int count(const std::string& name) const {
        int found = 0;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && name == event->name) ++found;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return found;
    }

private:
    int fd_;
};

struct WriteCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path in the directory, palettes
    std::vector<std::string> args;
    int writes;            // renames onto NAME.RGB
    char last;             // the palette it holds at the end
};

class PaletteFileWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(PaletteFileWrites, OncePerChangeOfItsBytes) {
    const WriteCase& c = GetParam();
    DeviceDir scene;
    ASSERT_EQ(mkdir(scene.dir.file("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(scene.dir.file("b").c_str(), 0755), 0);
    for (const auto& [path, palettes] : c.files) write_file(scene.dir.file(path), pictures_in(palettes));
    RenameWatch watch(scene.dir.path);
    ASSERT_TRUE(watch.ok());
    const ProcessResult run = scene.run("zrvl", c.args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(watch.count("SEQ.RGB"), c.writes);
    EXPECT_EQ(read_file(scene.dir.file("SEQ.RGB")), palette(c.last));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PaletteFileWrites,
    testing::Values(WriteCase{.name = "one palette, another, then the first again",
                              .files = {{"SEQ.P", "AAABBA"}},
                              .args = {"-R", "SEQ.P"},
                              .writes = 3,
                              .last = 'A'},
                    WriteCase{.name = "one palette in two files of one name",
                              .files = {{"a/SEQ.P", "AA"}, {"b/SEQ.P", "AAA"}},
                              .args = {"-R", "a/SEQ.P", "b/SEQ.P"},
                              .writes = 1,
                              .last = 'A'},
                    WriteCase{.name = "every picture in another palette",
                              .files = {{"SEQ.P", "ABABC"}},
                              .args = {"-R", "SEQ.P"},
                              .writes = 5,
                              .last = 'C'}),
    RowName());

// A file that another program removes or writes over between two pictures of one palette
// is written again.
TEST(PaletteFileWrites, AFileChangedByAnotherProgramIsWrittenAgain) {
    for (const bool remove : {true, false}) {
        DeviceDir scene;
        write_file(scene.dir.file("SEQ.P"), pictures_in("AA"));
        TerminalProgram tty;
        ASSERT_TRUE(tty.pty.ok());
        tty.start("zrvl", {"-R", "-K", "SEQ.P"}, scene.dir.path, {{"PC98_SCREEN", scene.device}});
        ASSERT_TRUE(tty.wait_for_key_wait());
        ASSERT_EQ(read_file(scene.dir.file("SEQ.RGB")), palette('A'));
        if (remove) {
            ASSERT_EQ(unlink(scene.dir.file("SEQ.RGB").c_str()), 0);
        } else {
            write_file(scene.dir.file("SEQ.RGB"), palette('Z'));
        }
        for (int keys = 0; keys < 4 && tty.wait_for_key_wait(); ++keys) tty.answer_wait('k');
        EXPECT_EQ(tty.finish(), 0);
        EXPECT_EQ(read_file(scene.dir.file("SEQ.RGB")), palette('A')) << (remove ? "removed" : "written over");
    }
}

// A reader that looks at the file again and again while a run writes it for 400 pictures
// finds no file yet, or one of the two palettes whole: never a part of one.
TEST(PaletteFileWrites, TheFileOnDiskIsCompleteAtEveryMoment) {
    DeviceDir scene;
    std::string palettes;
    for (int i = 0; i < 200; ++i) palettes += "AB";
    write_file(scene.dir.file("SEQ.P"), pictures_in(palettes));
    const std::string path = scene.dir.file("SEQ.RGB");
    std::atomic<bool> done{false};
    int whole = 0, broken = 0;
    std::thread reader([&] {
        while (!done) {
            FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) {
                if (errno != ENOENT) ++broken;
                continue;
            }
            char bytes[100];
            const std::string seen(bytes, std::fread(bytes, 1, sizeof bytes, f));
            std::fclose(f);
            ++(seen == palette('A') || seen == palette('B') ? whole : broken);
        }
    });
    const ProcessResult run = scene.run("zrvl", {"-R", "SEQ.P"});
    done = true;
    reader.join();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(broken, 0) << "of " << whole + broken << " reads";
    EXPECT_GT(whole, 0);
}

}  // namespace
