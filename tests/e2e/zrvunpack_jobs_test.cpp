// zrvunpack on many cores: for every mode, a run with -j 4 (and one with the default, the
// cores the test may use) writes the same files, byte for byte, and says and prints the
// same as a run with -j 1, in the same order; a full disk stops it with the one message
// and the files of one job; -j takes a number of jobs; one progress line on a terminal.
#include "support/device_dir.h"
#include "support/disk_images.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// A folder of generated picture files: pictures of noise of many sizes, some with their
// own palettes, .P files of several pictures, pictures that lie off the screen (each said
// in a message), a .ZRV and a .P of the same name, .MAG files that zrvl -M saved (one of
// them cut short); and beside it a floppy image GAME.HDM of further pictures.
void make_folder(const TempDir& top) {
    const std::string dir = top.file("in");
    std::filesystem::create_directories(dir);
    std::mt19937 rng(38);
    auto noise = [&](size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? rng() : 0);
        return bytes;
    };
    std::string palette(48, '\0');
    for (int i = 0; i < 48; ++i) palette[i] = static_cast<char>((i * 5) % 16);
    for (int n = 0; n < 24; ++n) {
        const int width = 1 + n % 7, height = 10 + 13 * n;
        const std::string picture = zrv_header(n % 3 == 0 ? 2 : 0, n, 2 * n, width, height) +
                                    (n % 3 == 0 ? palette : "") + zrv_literals(noise(4u * width * height));
        write_file(dir + "/N" + std::to_string(100 + n) + ".ZRV", picture);
    }
    for (int n = 0; n < 6; ++n) {
        std::string p;
        for (int i = 0; i <= n; ++i) p += tiny_zrv(i * 3, i * 40, noise(4), i % 2 ? palette : "");
        if (n % 2) p += tiny_zrv(79, 420, "OFFS");  // below the screen
        write_file(dir + "/P" + std::to_string(n) + ".P", p);
    }
    write_file(dir + "/CARD.ZRV", tiny_zrv(1, 1, "card"));
    write_file(dir + "/CARD.P", tiny_zrv(2, 2, "CARD") + tiny_zrv(3, 3, "card"));
    DeviceDir saver;
    for (const char* name : {"N105", "N111"}) {
        write_file(saver.dir.file(std::string(name) + ".ZRV"), read_file(dir + "/" + name + ".ZRV"));
        ASSERT_EQ(saver.run("zrvl", {"-C", "-M", std::string(name) + ".ZRV"}).exit_code, 0);
    }
    write_file(dir + "/SAVED.MAG", read_file(saver.dir.file("N105.MAG")));
    const std::string mag = read_file(saver.dir.file("N111.MAG"));
    write_file(dir + "/CUT.MAG", mag.substr(0, mag.size() / 2));
    std::vector<DiskFileSpec> on_disk;
    for (int n = 0; n < 8; ++n)
        on_disk.push_back({"PICS/D" + std::to_string(n) + (n % 2 ? ".P" : ".ZRV"),
                           read_file(dir + "/N" + std::to_string(110 + n) + ".ZRV")});
    write_file(top.file("GAME.HDM"), make_fat(top, 1232, 1024, {"-F", "12", "-s", "1"}, on_disk));
}

// Every file under the directory, by its path there, with its bytes.
std::map<std::string, std::string> files_under(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), dir).string()] = read_file(entry.path().string());
    return files;
}

struct ModeCase {
    const char* name;
    std::vector<std::string> options;  // before the inputs
};

const ModeCase kModes[] = {
    {.name = "pictures", .options = {"-o", "out"}},
    {.name = "pictures with extensions", .options = {"-o", "out", "--keep-extension", "--aspect", "4:3"}},
    {.name = "screens", .options = {"--screens", "-o", "out"}},
    {.name = "stops", .options = {"--screens", "--stops", "-o", "out", "-V", "60"}},
    {.name = "info", .options = {"--info"}},
    {.name = "info json", .options = {"--info", "--json", "-P", "4"}},
    {.name = "sheet", .options = {"--sheet=sheet.png", "--columns=5"}},
    {.name = "sheet of parts", .options = {"--sheet=sheet.png", "--parts", "--shrink=1"}},
    {.name = "sheet of stops", .options = {"--sheet=sheet.png", "--stops"}},
};

class UnpackJobs : public testing::TestWithParam<ModeCase> {};

// The inputs name a missing file and the folder twice, so that the second time every
// name is refused as taken: messages of many kinds, among files of every kind.
TEST_P(UnpackJobs, ManyAtOnceGiveWhatOneAfterAnotherGives) {
    const ModeCase& c = GetParam();
    TempDir dir;
    make_folder(dir);
    std::map<std::string, ProcessResult> results;
    for (const std::string jobs : {"-j1", "-j4", "--jobs=4", ""}) {
        const std::string cwd = dir.file("run" + jobs);
        std::filesystem::create_directories(cwd);
        std::vector<std::string> args = c.options;
        if (!jobs.empty()) args.push_back(jobs);
        args.insert(args.end(), {"../in/N*", "../in/GONE.ZRV", "../GAME.HDM::PICS/*.*", "../in/*"});
        results[jobs] = run_process("zrvunpack", args, {.cwd = cwd});
    }
    const ProcessResult& one = results["-j1"];
    EXPECT_EQ(one.exit_code, 1);  // the missing file and the names taken twice
    EXPECT_NE(one.err.find("GONE.ZRV"), std::string::npos) << one.err;
    EXPECT_NE(one.err.find("CUT.MAG"), std::string::npos) << one.err;
    const auto files = files_under(dir.file("run-j1"));
    EXPECT_FALSE(files.empty() && one.out.empty());
    const bool image_read = one.out.find("GAME.HDM::PICS/D0.ZRV") != std::string::npos ||
                            files.lower_bound("out/D0") != files.lower_bound("out/D1");
    if (c.options[0].rfind("--sheet", 0) != 0) {
        EXPECT_TRUE(image_read) << "nothing of the disk image";
    }
    for (const std::string jobs : {"-j4", "--jobs=4", ""}) {
        SCOPED_TRACE(jobs.empty() ? "the default" : jobs);
        const ProcessResult& many = results[jobs];
        EXPECT_EQ(many.exit_code, one.exit_code);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        const auto written = files_under(dir.file("run" + jobs));
        ASSERT_EQ(written.size(), files.size());
        for (const auto& [name, bytes] : files) {
            ASSERT_EQ(written.count(name), 1u) << name;
            EXPECT_TRUE(written.at(name) == bytes) << name << " differs";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, UnpackJobs, testing::ValuesIn(kModes), RowName());

// As on a full disk (no output past 2 KiB, a write past it failing as ENOSPC would): a
// picture too large in the middle of small files stops the run there, with -j 4 as with
// -j 1: its one message, and the outputs of the files before it, none of those after it.
TEST(UnpackJobsFullDisk, StopsWhereOneJobStops) {
    TempDir dir;
    std::mt19937 rng(7);
    std::vector<std::string> inputs;
    for (int n = 0; n < 40; ++n) {
        const std::string name = std::string("F").append(std::to_string(100 + n)).append(".ZRV");
        std::string noise(4 * 20 * 100, '\0');
        for (char& c : noise) c = static_cast<char>(rng());
        write_file(dir.file(name), n == 9 ? zrv_header(0, 0, 0, 20, 100) + zrv_literals(noise)
                                          : tiny_zrv(n % 80, n, noise.substr(0, 4)));
        inputs.push_back(name);
    }
    std::map<std::string, std::map<std::string, std::string>> left;
    for (const std::string jobs : {"1", "4"}) {
        std::vector<std::string> args = {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"", bin_path("zrvunpack"),
                                         "-q", "-j", jobs, "-o", "out" + jobs};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const ProcessResult r = run_process("/bin/sh", args, {.cwd = dir.path});
        EXPECT_EQ(r.exit_code, 1) << jobs;
        EXPECT_EQ(r.err, "zrvunpack: out" + jobs + "/F109-000.png: File too large; the run stops here\n");
        left[jobs] = files_under(dir.file("out" + jobs));
    }
    EXPECT_EQ(left["1"].count("F108.json"), 1u);
    EXPECT_EQ(left["1"].count("F110.json"), 0u);
    EXPECT_TRUE(left["4"] == left["1"]) << left["4"].size() << " files against " << left["1"].size();
}

struct JobsRefusal {
    const char* name;
    std::vector<std::string> args;
};

const JobsRefusal kRefusals[] = {
    {.name = "none", .args = {"-j", "0"}},
    {.name = "too many", .args = {"--jobs=1025"}},
    {.name = "not a number", .args = {"-j", "four"}},
    {.name = "negative", .args = {"-j-2"}},
    {.name = "empty", .args = {"--jobs="}},
};

class UnpackJobsRefused : public testing::TestWithParam<JobsRefusal> {};

TEST_P(UnpackJobsRefused, IsAUsageError) {
    TempDir dir;
    write_file(dir.file("ONE.ZRV"), tiny_zrv(0, 0, "abcd"));
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"-o", "out", "ONE.ZRV"});
    const ProcessResult r = run_process("zrvunpack", args, {.cwd = dir.path});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err.rfind("zrvunpack: -j takes a number from 1 to 1024\nusage: zrvunpack ", 0), 0u) << r.err;
    EXPECT_FALSE(file_exists(dir.file("out")));
}

INSTANTIATE_TEST_SUITE_P(Values, UnpackJobsRefused, testing::ValuesIn(kRefusals), RowName());

// On a terminal with -j 4: one progress line, its last count the files of the run, each
// message once on a line of its own.
TEST(UnpackJobsProgress, OneLineOnATerminal) {
    TempDir dir;
    make_folder(dir);
    TerminalProgram shown;
    shown.start(bin_path("zrvunpack"), {"-j", "4", "--screens", "-o", "out", "in/N*", "in/GONE.ZRV", "in/P*"}, dir.path,
                {});
    EXPECT_EQ(shown.finish(), 1);
    const std::string& out = shown.out();
    const std::string message = "\r\x1b[Kzrvunpack: in/GONE.ZRV: ";
    const size_t said = out.find(message);
    ASSERT_NE(said, std::string::npos) << out;
    EXPECT_EQ(out.find(message, said + 1), std::string::npos) << out;
    const size_t last = out.rfind("\r[31/31] in/P5.P: ");
    ASSERT_NE(last, std::string::npos) << out;
    EXPECT_EQ(out.find('\n', last), out.size() - 1) << out;
}

}  // namespace
