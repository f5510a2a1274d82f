// pc98disk on images the tests make: FAT file systems from mkfs.fat and mcopy in each
// container's layout list exactly the files put in and give them back byte for byte;
// patterns pick files as MS-DOS wildcards do; damaged and hostile images get a clear
// message, and nothing is written outside the output directory.
#include "support/disk_images.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string sample(const std::string& name) { return read_file(ZRVL_SOURCE_DIR "/samples/" + name); }

// The files of the floppies and of each hard-disk partition.
std::vector<DiskFileSpec> floppy_files() {
    return {{"CARD.ZRV", sample("CARD.ZRV")},
            {"README.TXT", "read me\r\n"},
            {"絵.TXT", "a name in code page 932\r\n"},
            {"蕁.DAT", "its first byte is E5h, kept as 05h\r\n"},
            {"DATA/TILES.P", sample("TILES.P")}};
}
std::vector<DiskFileSpec> first_partition_files() {
    return {{"CARD.ZRV", sample("CARD.ZRV")}, {"絵.TXT", "first partition\r\n"}};
}
std::vector<DiskFileSpec> second_partition_files() {
    return {{"GAME/TILES.P", sample("TILES.P")}, {"GAME/README.TXT", "second partition\r\n"}};
}

// A file as the listing should give it.
struct Listed {
    std::string partition;
    std::string size;
    std::string path;
    bool operator==(const Listed&) const = default;
    bool operator<(const Listed& o) const { return path + partition < o.path + o.partition; }
};

void PrintTo(const Listed& l, std::ostream* os) { *os << l.partition << " " << l.size << " " << l.path; }

std::vector<Listed> listed(const std::string& partition, const std::vector<DiskFileSpec>& files) {
    std::vector<Listed> out;
    for (const DiskFileSpec& f : files) out.push_back({partition, std::to_string(f.bytes.size()), f.path});
    return out;
}

// The lines of `pc98disk ls`, their date and time left out.
std::vector<Listed> parse_listing(const std::string& out) {
    std::vector<Listed> files;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Listed l;
        std::string date, time;
        fields >> l.partition >> l.size >> date >> time >> std::ws;
        std::getline(fields, l.path);
        files.push_back(l);
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct ImageCase {
    std::string name;
    std::string file;       // the image's file name
    std::string container;  // as info gives it
    std::function<std::string(const TempDir&)> make;
    bool hard_disk = false;  // the two partitions' files, else the floppy's
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

std::string fat_2hd(const TempDir& dir) { return make_fat(dir, 1232, 1024, {"-F", "12", "-s", "1"}, floppy_files()); }
std::string fat_2dd(const TempDir& dir) { return make_fat(dir, 640, 512, {"-F", "12"}, floppy_files()); }
// A 2D floppy of 256-byte sectors, made by mformat.
constexpr TestGeometry k2d = {40, 2, 16, 256};
std::string fat_2d(const TempDir& dir) { return make_fat_of_geometry(dir, k2d, floppy_files()); }

// A hard disk of two partitions: FAT16 of 512-byte sectors, then FAT12 of 1,024-byte ones.
std::string two_partitions(const TempDir& dir, const TestGeometry& g, uint32_t split) {
    const uint32_t cylinder_kib = g.heads * g.sectors * g.sector_size / 1024;
    const std::string first = make_fat(dir, (split - 1) * cylinder_kib, 512, {"-F", "16", "-s", "1"}, first_partition_files());
    const std::string second =
        make_fat(dir, (g.cylinders - split) * cylinder_kib, 1024, {"-F", "12"}, second_partition_files());
    return partitioned_disk(g, {{1, split - 1, first, "MS-DOS 6.20"}, {split, g.cylinders - 1, second, "DATA"}});
}

constexpr TestGeometry kHdiDisk = {60, 8, 17, 512};
constexpr TestGeometry kNhdDisk = {80, 4, 32, 512};

std::vector<Listed> floppy_listing() { return listed("-", floppy_files()); }
std::vector<Listed> hard_disk_listing() {
    std::vector<Listed> all = listed("1", first_partition_files());
    const std::vector<Listed> second = listed("2", second_partition_files());
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

const ImageCase kImages[] = {
    {.name = "HDM 2HD 1.23 MB", .file = "GAME.HDM", .container = "HDM", .make = fat_2hd},
    {.name = "FDI 2HD 1.23 MB",
     .file = "GAME.FDI",
     .container = "FDI",
     .make = [](const TempDir& d) { return fdi_image(fat_2hd(d), k2hd); }},
    {.name = "FDI 2DD 640 KB",
     .file = "GAME.FDI",
     .container = "FDI",
     .make = [](const TempDir& d) { return fdi_image(fat_2dd(d), k2dd); }},
    {.name = "FDI 2D of 256-byte sectors",
     .file = "GAME.FDI",
     .container = "FDI",
     .make = [](const TempDir& d) { return fdi_image(fat_2d(d), k2d); }},
    {.name = "D88 2D of 256-byte sectors",
     .file = "GAME.D88",
     .container = "D88",
     .make = [](const TempDir& d) { return d88_image(fat_2d(d), k2d, 0x00); }},
    {.name = "raw 1.44 MB",
     .file = "GAME.IMG",
     .container = "raw",
     .make = [](const TempDir& d) { return make_fat(d, 1440, 512, {"-F", "12"}, floppy_files()); }},
    {.name = "D88 2HD out of order with the last track missing",
     .file = "GAME.D88",
     .container = "D88",
     .make = [](const TempDir& d) { return d88_image(fat_2hd(d), k2hd, 0x20, {1224, 1225, 1226, 1227, 1228, 1229, 1230, 1231}); }},
    {.name = "D98 2DD",
     .file = "GAME.D98",
     .container = "D88",
     .make = [](const TempDir& d) { return d88_image(fat_2dd(d), k2dd, 0x10); }},
    {.name = "D88 of two disks, the first read",
     .file = "GAMES.D88",
     .container = "D88",
     .make = [](const TempDir& d) { return d88_image(fat_2hd(d), k2hd, 0x20) + d88_image(std::string(k2dd.bytes(), '\0'), k2dd, 0x10); }},
    {.name = "HDI two partitions",
     .file = "GAME.HDI",
     .container = "HDI",
     .make = [](const TempDir& d) { return hdi_image(two_partitions(d, kHdiDisk, 41), kHdiDisk); },
     .hard_disk = true},
    {.name = "NHD two partitions",
     .file = "GAME.NHD",
     .container = "NHD",
     .make = [](const TempDir& d) { return nhd_image(two_partitions(d, kNhdDisk, 50), kNhdDisk); },
     .hard_disk = true},
};

class Pc98diskImage : public testing::TestWithParam<ImageCase> {
protected:
    std::string image() {
        const std::string path = dir.file(GetParam().file);
        write_file(path, GetParam().make(dir));
        return path;
    }
    TempDir dir;
};

TEST_P(Pc98diskImage, ListsExactlyTheFilesPutIn) {
    const ProcessResult r = run_process("pc98disk", {"ls", image()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<Listed> expected = GetParam().hard_disk ? hard_disk_listing() : floppy_listing();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(parse_listing(r.out), expected) << r.out;
}

TEST_P(Pc98diskImage, GetGivesTheFilesBackByteForByte) {
    const std::string path = image();
    const ProcessResult r = run_process("pc98disk", {"get", path, "*.*", "-o", dir.file("out")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    std::vector<DiskFileSpec> files = GetParam().hard_disk ? first_partition_files() : floppy_files();
    if (GetParam().hard_disk) {
        const std::vector<DiskFileSpec> second = second_partition_files();
        files.insert(files.end(), second.begin(), second.end());
    }
    for (const DiskFileSpec& f : files) EXPECT_TRUE(read_file(dir.file("out/" + f.path)) == f.bytes) << f.path;
}

TEST_P(Pc98diskImage, InfoTellsTheContainerAndPartitions) {
    const ProcessResult r = run_process("pc98disk", {"info", image(), "--json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const nlohmann::json info = nlohmann::json::parse(r.out);
    EXPECT_EQ(info["container"], GetParam().container);
    const bool hard_disk = GetParam().hard_disk;
    EXPECT_EQ(info["hard_disk"], hard_disk);
    EXPECT_EQ(info["partitions"].size(), hard_disk ? 2u : 1u);
    for (const auto& p : info["partitions"]) EXPECT_TRUE(p.contains("file_system")) << p.dump();
}

// The names of the files in a directory, sorted.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(Pc98diskImage, ZrvunpackScreensFromTheImageAreThoseOfTheFilesCopiedOut) {
    const std::string path = image();
    ASSERT_EQ(run_process("pc98disk", {"get", path, "*.ZRV", "*.P", "-o", dir.file("copied")}).exit_code, 0);
    const std::string p_file = GetParam().hard_disk ? "copied/GAME/TILES.P" : "copied/DATA/TILES.P";
    const ProcessResult copied = run_process(
        "zrvunpack", {"--screens", "-q", "-o", dir.file("from-files"), dir.file("copied/CARD.ZRV"), dir.file(p_file)});
    ASSERT_EQ(copied.exit_code, 0) << copied.err;
    const ProcessResult inside =
        run_process("zrvunpack", {"--screens", "-q", "-o", dir.file("from-image"), path + "::*.ZRV", path + "::*.P"});
    ASSERT_EQ(inside.exit_code, 0) << inside.err;
    const std::vector<std::string> pngs = names_in(dir.file("from-files"));
    EXPECT_EQ(pngs, (std::vector<std::string>{"CARD.png", "TILES.png"}));
    EXPECT_EQ(names_in(dir.file("from-image")), pngs);
    for (const std::string& png : pngs)
        EXPECT_TRUE(read_file(dir.file("from-image/" + png)) == read_file(dir.file("from-files/" + png))) << png;
}

INSTANTIATE_TEST_SUITE_P(Containers, Pc98diskImage, testing::ValuesIn(kImages), RowName());

// Patterns over the 2HD floppy and the two-partition disk.
struct PatternCase {
    std::string name;
    bool hard_disk;
    std::string pattern;
    std::vector<std::string> paths;  // what ls gives, in listing order; none: no match
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

const PatternCase kPatterns[] = {
    {.name = "extension anywhere", .hard_disk = false, .pattern = "*.p", .paths = {"DATA/TILES.P"}},
    {.name = "directory part", .hard_disk = false, .pattern = "data/t*.*", .paths = {"DATA/TILES.P"}},
    {.name = "root alone", .hard_disk = false, .pattern = "/*.ZRV", .paths = {"CARD.ZRV"}},
    {.name = "root has no .P", .hard_disk = false, .pattern = "/*.P", .paths = {}},
    {.name = "backslash as separator", .hard_disk = false, .pattern = "DATA\\*.P", .paths = {"DATA/TILES.P"}},
    {.name = "code page 932 name", .hard_disk = false, .pattern = "絵.*", .paths = {"絵.TXT"}},
    {.name = "name first stored as 05h", .hard_disk = false, .pattern = "蕁.DAT", .paths = {"蕁.DAT"}},
    {.name = "question marks", .hard_disk = false, .pattern = "????.ZRV", .paths = {"CARD.ZRV"}},
    {.name = "star alone wants no extension", .hard_disk = false, .pattern = "*", .paths = {}},
    {.name = "both partitions", .hard_disk = true, .pattern = "*.TXT", .paths = {"絵.TXT", "GAME/README.TXT"}},
    {.name = "partition picked", .hard_disk = true, .pattern = "2:*.*", .paths = {"GAME/TILES.P", "GAME/README.TXT"}},
};

class Pc98diskPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(Pc98diskPattern, PicksTheFilesMsDosWould) {
    TempDir dir;
    const PatternCase& c = GetParam();
    const std::string image = dir.file("disk");
    write_file(image, c.hard_disk ? hdi_image(two_partitions(dir, kHdiDisk, 41), kHdiDisk) : fat_2hd(dir));
    const ProcessResult r = run_process("pc98disk", {"ls", image, c.pattern});
    std::vector<std::string> paths;
    for (const Listed& l : parse_listing(r.out)) paths.push_back(l.path);
    std::vector<std::string> expected = c.paths;
    std::sort(expected.begin(), expected.end());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(r.exit_code, c.paths.empty() ? 1 : 0) << r.err;
    if (c.paths.empty()) {
        EXPECT_NE(r.err.find("no file of the image matches"), std::string::npos) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, Pc98diskPattern, testing::ValuesIn(kPatterns), RowName());

// The FAT12 file system's layout, from its parameter block.
struct FatLayout {
    uint32_t sector_size, fat, root, data, cluster_size;
};
FatLayout layout_of(const std::string& fat) {
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(fat[at]) | static_cast<uint8_t>(fat[at + 1]) << 8); };
    const uint32_t ss = u16(11), reserved = u16(14), fats = static_cast<uint8_t>(fat[16]), root_entries = u16(17);
    const uint32_t root = (reserved + fats * u16(22)) * ss;
    return {ss, reserved * ss, root, root + (root_entries * 32 + ss - 1) / ss * ss, static_cast<uint8_t>(fat[13]) * ss};
}
// Where the directory entry of that 11-byte name lies.
size_t entry_at(const std::string& fat, const std::string& name11) {
    const size_t at = fat.find(name11);
    EXPECT_NE(at, std::string::npos) << name11;
    return at;
}
uint32_t first_cluster(const std::string& fat, size_t entry) {
    return static_cast<uint8_t>(fat[entry + 26]) | static_cast<uint8_t>(fat[entry + 27]) << 8;
}
void set_fat12(std::string& fat, uint32_t n, uint32_t value) {
    const size_t at = layout_of(fat).fat + n * 3 / 2;
    uint32_t pair = static_cast<uint8_t>(fat[at]) | static_cast<uint8_t>(fat[at + 1]) << 8;
    pair = n & 1 ? (pair & 0x000F) | value << 4 : (pair & 0xF000) | value;
    put_le16(fat, at, pair);
}
// The 2HD floppy's file system with `change` made to it.
std::string changed_2hd(const TempDir& dir, const std::function<void(std::string&)>& change) {
    std::string fat = fat_2hd(dir);
    change(fat);
    return fat;
}
constexpr char kCard[] = "CARD    ZRV";

struct HostileCase {
    std::string name;
    std::string file = "GAME.HDM";  // the image's file name
    std::string command;  // ls, or get of every file
    std::function<std::string(const TempDir&)> make;
    std::string message;  // what standard error says
    bool lists_the_rest = false;  // the other files are still listed or written
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const HostileCase kHostile[] = {
    {.name = "file chain loops",
     .command = "get",
     .make = [](const TempDir& d) { return changed_2hd(d, [](std::string& f) {
         const uint32_t c = first_cluster(f, entry_at(f, kCard));
         set_fat12(f, c + 3, c);
     }); },
     .message = "CARD.ZRV: its cluster chain loops",
     .lists_the_rest = true},
    {.name = "file chain past the end",
     .command = "get",
     .make = [](const TempDir& d) { return changed_2hd(d, [](std::string& f) { set_fat12(f, first_cluster(f, entry_at(f, kCard)), 0xFF0); }); },
     .message = "CARD.ZRV: its cluster chain leaves the volume",
     .lists_the_rest = true},
    {.name = "file chain ends early",
     .command = "get",
     .make = [](const TempDir& d) { return changed_2hd(d, [](std::string& f) { set_fat12(f, first_cluster(f, entry_at(f, kCard)), 0xFFF); }); },
     .message = "CARD.ZRV: its cluster chain ends before its size",
     .lists_the_rest = true},
    {.name = "size that overflows",
     .command = "get",
     .make = [](const TempDir& d) { return changed_2hd(d, [](std::string& f) { put_le32(f, entry_at(f, kCard) + 28, 0xFFFFFFFF); }); },
     .message = "CARD.ZRV: its size is larger than the volume",
     .lists_the_rest = true},
    {.name = "directory containing itself",
     .command = "ls",
     .make = [](const TempDir& d) {
         std::vector<DiskFileSpec> files = floppy_files();
         files.push_back({"DATA/SELF/X.TXT", "x"});
         std::string f = make_fat(d, 1232, 1024, {"-F", "12", "-s", "1"}, files);
         const size_t self = entry_at(f, "SELF       ");
         const size_t data = entry_at(f, "DATA       ");
         f[self + 26] = f[data + 26], f[self + 27] = f[data + 27];
         return f;
     },
     .message = "directory DATA/SELF/ contains itself or another directory's clusters",
     .lists_the_rest = true},
    {.name = "name with a control character",
     .command = "ls",
     .make = [](const TempDir& d) { return changed_2hd(d, [](std::string& f) { f[entry_at(f, "README  TXT") + 2] = '\x01'; }); },
     .message = "an entry of the root directory has no proper name",
     .lists_the_rest = true},
    {.name = "name with a backslash",
     .command = "get",
     .make = [](const TempDir& d) { return changed_2hd(d, [](std::string& f) { f[entry_at(f, "README  TXT") + 2] = '\\'; }); },
     .message = "RE\\DME.TXT: its name holds a character that file names should not",
     .lists_the_rest = true},
    {.name = "header larger than the image",
     .file = "GAME.FDI",
     .command = "ls",
     .make = [](const TempDir& d) {
         std::string image = fdi_image(fat_2hd(d), k2hd);
         put_le32(image, 28, 0xFFFF);
         return image;
     },
     .message = "GAME.FDI: its header gives a disk of 1073725440 bytes, more than the image holds"},
    {.name = "sector list that lies about its count",
     .file = "GAME.D88",
     .command = "ls",
     .make = [](const TempDir& d) {
         std::string image = d88_image(fat_2hd(d), k2hd, 0x20);
         put_le16(image, 0x2B0 + 4, 200);
         return image;
     },
     .message = "track 0 lists 200 sectors, more than a track holds"},
    {.name = "sector data past the end",
     .file = "GAME.D88",
     .command = "ls",
     .make = [](const TempDir& d) {
         std::string image = d88_image(fat_2hd(d), k2hd, 0x20);
         put_le16(image, d88_sector_data(k2hd, 1231) - 2, 0xFFFF);
         return image;
     },
     .message = "track 153 runs past the image's end"},
    {.name = "sector of a file missing",
     .file = "GAME.D88",
     .command = "get",
     .make = [](const TempDir& d) {
         const std::string fat = fat_2hd(d);
         const FatLayout l = layout_of(fat);
         const uint64_t sector = (l.data + uint64_t{first_cluster(fat, entry_at(fat, kCard)) - 2} * l.cluster_size) / 1024;
         return d88_image(fat, k2hd, 0x20, {sector});
     },
     .message = "CARD.ZRV: the image lacks sector",
     .lists_the_rest = true},
    {.name = "sector list without its first track",
     .file = "GAME.D88",
     .command = "ls",
     .make = [](const TempDir& d) { return d88_image(fat_2hd(d), k2hd, 0x20, {0, 1, 2, 3, 4, 5, 6, 7}); },
     .message = "GAME.D88: its boot sector cannot be read: the image lacks sector 1 of cylinder 0, head 0\n"},
    {.name = "not a disk image",
     .command = "ls",
     .make = [](const TempDir&) { return std::string(1000, 'x'); },
     .message = "not a disk image that is read here"},
};

class Pc98diskHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Pc98diskHostile, GetsAClearMessage) {
    TempDir dir;
    const HostileCase& c = GetParam();
    const std::string image = dir.file(c.file);
    write_file(image, c.make(dir));
    const std::string out = dir.file("out");
    const ProcessResult r = c.command == "ls" ? run_process("pc98disk", {"ls", image})
                                              : run_process("pc98disk", {"get", image, "*.*", "-o", out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.lists_the_rest && c.command == "ls") {
        EXPECT_NE(r.out.find("CARD.ZRV"), std::string::npos) << r.out;
    }
    if (c.lists_the_rest && c.command == "get") {
        EXPECT_TRUE(read_file(out + "/DATA/TILES.P") == sample("TILES.P"));
        EXPECT_FALSE(file_exists(out + "/CARD.ZRV") && c.message.find("CARD") != std::string::npos)
            << "no part of a file that cannot be read whole";
    }
}

INSTANTIATE_TEST_SUITE_P(Images, Pc98diskHostile, testing::ValuesIn(kHostile), RowName());

TEST(Pc98disk, ASparseFourGigabyteImageIsRefusedWithoutReadingIt) {
    TempDir dir;
    const TestGeometry huge = {8192, 16, 63, 512};  // 4 GB
    const std::string image = dir.file("BIG.HDI");
    write_file(image, hdi_image("", huge));
    ASSERT_EQ(truncate(image.c_str(), static_cast<off_t>(4096 + huge.bytes())), 0);
    const ProcessResult r = run_process("pc98disk", {"ls", image});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("BIG.HDI: its partition table lists no partition"), std::string::npos) << r.err;
}

TEST(Pc98disk, GetWritesNothingThroughALinkInTheOutputDirectory) {
    TempDir dir;
    const std::string image = dir.file("GAME.HDM");
    write_file(image, fat_2hd(dir));
    const std::string out = dir.file("out"), elsewhere = dir.file("elsewhere");
    ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0777), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (out + "/DATA").c_str()), 0);
    const ProcessResult r = run_process("pc98disk", {"get", image, "*.*", "-o", out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("DATA/TILES.P: directory DATA cannot be opened"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(elsewhere + "/TILES.P"));
    EXPECT_TRUE(read_file(out + "/CARD.ZRV") == sample("CARD.ZRV")) << "the other files are written";
}

TEST(Pc98disk, AFileOfTheSamePathInTwoPartitionsIsWrittenOnce) {
    TempDir dir;
    const std::string first = make_fat(dir, 40 * 68, 512, {"-F", "16", "-s", "1"}, {{"A.TXT", "first"}});
    const std::string second = make_fat(dir, 19 * 68, 1024, {"-F", "12"}, {{"A.TXT", "second"}});
    const std::string image = dir.file("GAME.HDI");
    write_file(image, hdi_image(partitioned_disk(kHdiDisk, {{1, 40, first, "A"}, {41, 59, second, "B"}}), kHdiDisk));
    const ProcessResult all = run_process("pc98disk", {"get", image, "*.*", "-o", dir.file("all")});
    EXPECT_EQ(all.exit_code, 1);
    EXPECT_NE(all.err.find("A.TXT: partition 1 has a file of that path too"), std::string::npos) << all.err;
    EXPECT_EQ(read_file(dir.file("all/A.TXT")), "first");
    const ProcessResult picked = run_process("pc98disk", {"get", image, "2:A.TXT", "-o", dir.file("picked")});
    EXPECT_EQ(picked.exit_code, 0) << picked.err;
    EXPECT_EQ(read_file(dir.file("picked/A.TXT")), "second");
}

TEST(Pc98disk, APartitionRunningPastTheDiskIsCutThereAndOneBeyondItIsPassedOver) {
    TempDir dir;
    std::string disk = two_partitions(dir, kHdiDisk, 41);
    put_le16(disk, 512 + 32 + 14, 900);  // the second partition's last cylinder
    put_le16(disk, 512 + 64, 0xA1A0);    // a third, from cylinder 700
    put_le16(disk, 512 + 64 + 10, 700);
    put_le16(disk, 512 + 64 + 14, 710);
    const std::string image = dir.file("GAME.HDI");
    write_file(image, hdi_image(disk, kHdiDisk));
    const ProcessResult ls = run_process("pc98disk", {"ls", image});
    EXPECT_EQ(ls.exit_code, 0) << ls.err;
    std::vector<Listed> expected = hard_disk_listing();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(parse_listing(ls.out), expected);
    const nlohmann::json info = nlohmann::json::parse(run_process("pc98disk", {"info", image, "--json"}).out);
    ASSERT_EQ(info["partitions"].size(), 3u);
    EXPECT_EQ(info["partitions"][1]["length"], 19u * 8 * 17 * 512) << "cut at the disk's end";
    EXPECT_EQ(info["partitions"][2]["refusal"], "it lies outside the disk");
}

TEST(Pc98disk, ZrvthumbReadsOneFileOfAnImage) {
    TempDir dir;
    const std::string image = dir.file("GAME.HDI");
    write_file(image, hdi_image(two_partitions(dir, kHdiDisk, 41), kHdiDisk));
    write_file(dir.file("TILES.P"), sample("TILES.P"));
    ASSERT_EQ(run_process("zrvthumb", {dir.file("TILES.P"), dir.file("from-file.png")}).exit_code, 0);
    const ProcessResult r = run_process("zrvthumb", {image + "::game/tiles.p", dir.file("from-image.png")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(read_file(dir.file("from-image.png")) == read_file(dir.file("from-file.png")));
    const ProcessResult two = run_process("zrvthumb", {image + "::*.*", dir.file("two.png")});
    EXPECT_EQ(two.exit_code, 1);
    EXPECT_NE(two.err.find("::*.*: names 4 files of the image; name one"), std::string::npos) << two.err;
    EXPECT_FALSE(file_exists(dir.file("two.png")));
}

TEST(Pc98disk, AFloppyWithoutParameterBlockIsReadByItsMediaByte) {
    TempDir dir;
    std::string fat = make_fat(dir, 1232, 1024, {"-F", "12", "-s", "1", "-R", "1", "-f", "2", "-r", "192", "-M", "0xFE"},
                               floppy_files());
    std::fill(fat.begin() + 11, fat.begin() + 62, '\0');
    const std::string image = dir.file("OLD.HDM");
    write_file(image, fat);
    const ProcessResult r = run_process("pc98disk", {"ls", image});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<Listed> expected = floppy_listing();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(parse_listing(r.out), expected);
}

}  // namespace
