// The tools' outputs when a run is cut off: zrvunpack and zrvpack killed at any moment
// leave under the final names only whole files (or the file that was there before).
#include "support/child.h"
#include "support/picture_bytes.h"
#include "support/png_file.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the program in the directory and kills it after `ms` milliseconds, if it is still running.
void run_and_kill(const std::string& program, const std::vector<std::string>& args, const std::string& dir, int ms) {
    const pid_t pid = start_child([&] { exec_program(program, args, {{"PC98_SCREEN", dir + "/screen.dev"}}); },
                                  {.in = -1, .out = -1, .err = -1, .cwd = dir, .unprivileged = false});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Every file under a final name in the folder is whole: the PNGs read, the manifests parse,
// the GIMP palettes hold their 16 colours. The number of files.
int whole_files(const std::string& folder) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string(), path = entry.path().string();
        if (name.rfind(".partial-", 0) == 0) continue;  // a temporary file, under no final name
        ++files;
        if (entry.path().extension() == ".png") {
            RgbPicture picture;
            EXPECT_TRUE(read_png_rgb(path, picture)) << name;
        } else if (entry.path().extension() == ".json") {
            EXPECT_TRUE(nlohmann::json::accept(read_file(path))) << name;
        } else if (entry.path().extension() == ".gpl") {
            const std::string text = read_file(path);
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + 16) << name;
        }
    }
    return files;
}

// Runs zrvunpack on the file in the directory and kills it once `written` files stand under
// their final names in out/ (or after 20 s): whether it was still running then.
bool unpack_and_kill_after(const std::string& dir, size_t written) {
    const pid_t pid = start_child(
        [&] { exec_program(bin_path("zrvunpack"), {"-q", "-o", "out", "MANY.P"}, {{"PC98_SCREEN", dir + "/screen.dev"}}); },
        {.in = -1, .out = -1, .err = -1, .cwd = dir, .unprivileged = false});
    EXPECT_GT(pid, 0);
    const auto entries = [&] {
        std::error_code ignored;
        size_t n = 0;
        for (auto it = fs::directory_iterator(dir + "/out", ignored); !ignored && it != fs::directory_iterator(); ++it)
            n += it->path().filename().string().rfind(".partial-", 0) != 0;
        return n;
    };
    int status = 0;
    bool running = true;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         entries() < written && std::chrono::steady_clock::now() < until;) {
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, SIGKILL);
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) running = false;
    return running;
}

TEST(CutOff, AKilledUnpackLeavesOnlyWholeFiles) {
    TempDir dir;
    std::string file;
    // So many pictures that the last cut-off is still far from the end of the run.
    for (int i = 0; i < 6000; ++i) file += tiny_zrv(i % 80, i % 400, "abcd");
    write_file(dir.file("MANY.P"), file);
    // Cut off early, midway and late: only whole files stand under their names each time.
    for (size_t written : {1, 40, 400}) {
        fs::remove_all(dir.file("out"));
        EXPECT_TRUE(unpack_and_kill_after(dir.path, written)) << "zrvunpack had ended before " << written << " files";
        EXPECT_GT(whole_files(dir.file("out")), 0) << written;
    }
}

TEST(CutOff, AKilledPackLeavesTheEarlierFileWhole) {
    TempDir dir;
    PngInput png;
    png.width = 640, png.height = 400, png.bit_depth = 4, png.color_type = 3;
    for (int n = 0; n < 16; ++n) png.palette.push_back({uint8_t(n * 17), uint8_t(n * 17), uint8_t(n * 17)});
    for (int i = 0; i < 640 * 400; ++i) png.samples.push_back((i * 7 + i / 640 * 3 + i / 1777) % 16);
    ASSERT_EQ(write_png_input(dir.file("in.png"), png), "");
    std::vector<std::string> args;
    for (int i = 0; i < 40; ++i) args.push_back("in.png");
    args.insert(args.end(), {"-o", "OUT.P"});
    write_file(dir.file("OUT.P"), "the earlier file");
    for (int ms : {20, 80, 200}) {
        run_and_kill(bin_path("zrvpack"), args, dir.path, ms);
        EXPECT_EQ(read_file(dir.file("OUT.P")), "the earlier file") << ms << " ms";
    }
}

}  // namespace
