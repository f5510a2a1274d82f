// Disk images made for the tests.
#include "support/disk_images.h"

#include "support/cp932.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A system program by name, where Debian puts it.
std::string system_program(const std::string& name) {
    for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
        if (file_exists(dir + name)) return dir + name;
    ADD_FAILURE() << name << " is not installed (scripts/setup installs it)";
    return name;
}

void run_tool(const std::string& name, const std::vector<std::string>& args) {
    // mtools: no long names beside the short ones, no geometry check against a real drive.
    const ProcessResult r = run_process(system_program(name), args,
                                        {.env = {{"MTOOLS_SKIP_CHECK", "1"}, {"MTOOLS_NO_VFAT", "1"}}, .close_stdin = true});
    ASSERT_EQ(r.exit_code, 0) << name << ": " << r.err;
}

// A header of `size` bytes, the common 32-byte FDI/HDI fields at its start.
std::string anex_header(uint32_t type, uint64_t data_size, const TestGeometry& g) {
    std::string h(4096, '\0');
    put_le32(h, 4, type);
    put_le32(h, 8, 4096);
    put_le32(h, 12, static_cast<uint32_t>(data_size));
    put_le32(h, 16, g.sector_size);
    put_le32(h, 20, g.sectors);
    put_le32(h, 24, g.heads);
    put_le32(h, 28, g.cylinders);
    return h;
}

// The 11 bytes of a directory entry's name.
std::string entry_name(const std::string& name) {
    const size_t dot = name.rfind('.');
    std::string base = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    base.resize(8, ' ');
    ext.resize(3, ' ');
    return base + ext;
}

// Fills the FAT image with the files, the names outside ASCII put in as code page 932.
std::string fill_fat(const TempDir& dir, const std::string& image, const std::vector<DiskFileSpec>& files) {
    std::set<std::string> made;
    std::map<std::string, std::string> renames;  // the placeholder's entry name, the real one's
    for (size_t i = 0; i < files.size(); ++i) {
        std::string path = files[i].path;
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            if (made.insert(path.substr(0, slash)).second) run_tool("mmd", {"-i", image, "::" + path.substr(0, slash)});
        const size_t slash = path.rfind('/');
        const std::string name = path.substr(slash + 1);
        if (name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") != std::string::npos) {
            const std::string placeholder = "SJIS" + std::to_string(i) + name.substr(name.rfind('.'));
            std::string real = entry_name(cp932(name));
            if (static_cast<uint8_t>(real[0]) == 0xE5) real[0] = 0x05;
            renames[entry_name(placeholder)] = real;
            path = path.substr(0, slash + 1) + placeholder;
        }
        const std::string source = dir.file("source.bin");
        write_file(source, files[i].bytes);
        run_tool("mcopy", {"-i", image, source, "::" + path});
    }
    std::string bytes = read_file(image);
    for (const auto& [placeholder, real] : renames) {
        const size_t at = bytes.find(placeholder);
        EXPECT_NE(at, std::string::npos) << "mcopy's entry for " << placeholder;
        if (at != std::string::npos) bytes.replace(at, 11, real);
    }
    return bytes;
}

}  // namespace

void put_le16(std::string& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void put_le32(std::string& bytes, size_t at, uint32_t value) {
    put_le16(bytes, at, value & 0xFFFF);
    put_le16(bytes, at + 2, value >> 16);
}

std::string make_fat(const TempDir& dir, uint32_t kib, uint32_t sector_size, const std::vector<std::string>& options,
                     const std::vector<DiskFileSpec>& files) {
    const std::string image = dir.file("fat.img");
    std::remove(image.c_str());
    std::vector<std::string> args = {"-C", "-S", std::to_string(sector_size)};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {image, std::to_string(kib)});
    run_tool("mkfs.fat", args);
    return fill_fat(dir, image, files);
}

std::string make_fat_of_geometry(const TempDir& dir, const TestGeometry& g, const std::vector<DiskFileSpec>& files) {
    const std::string image = dir.file("fat.img");
    std::remove(image.c_str());
    int size_code = 0;
    while ((128u << size_code) < g.sector_size) ++size_code;
    run_tool("mformat", {"-C", "-i", image, "-t", std::to_string(g.cylinders), "-h", std::to_string(g.heads), "-s",
                         std::to_string(g.sectors), "-S", std::to_string(size_code), "::"});
    return fill_fat(dir, image, files);
}

std::string fdi_image(const std::string& sectors, const TestGeometry& g) {
    return anex_header(g.sector_size == 1024 ? 0x90 : 0x30, sectors.size(), g) + sectors;
}

std::string hdi_image(const std::string& sectors, const TestGeometry& g) {
    return anex_header(0, sectors.size(), g) + sectors;
}

std::string nhd_image(const std::string& sectors, const TestGeometry& g) {
    std::string h(512, '\0');
    h.replace(0, 15, std::string("T98HDDIMAGE.R0\0", 15));
    h.replace(16, 9, "test disk");
    put_le32(h, 0x110, 512);
    put_le32(h, 0x114, g.cylinders);
    put_le16(h, 0x118, g.heads);
    put_le16(h, 0x11A, g.sectors);
    put_le16(h, 0x11C, g.sector_size);
    return h + sectors;
}

uint64_t d88_sector_data(const TestGeometry& g, uint64_t n) {
    const uint64_t per_track = g.sectors * (16 + uint64_t{g.sector_size});
    const uint64_t track = n / g.sectors, place = g.sectors - 1 - n % g.sectors;  // listed last to first
    return 0x2B0 + track * per_track + place * (16 + g.sector_size) + 16;
}

std::string d88_image(const std::string& sectors, const TestGeometry& g, uint8_t media,
                      const std::set<uint64_t>& missing) {
    std::string image(0x2B0, '\0');
    image.replace(0, 4, "TEST");
    image[0x1B] = static_cast<char>(media);
    const uint32_t size_code = g.sector_size == 1024 ? 3 : g.sector_size == 512 ? 2 : 1;
    for (uint32_t track = 0; track < g.cylinders * g.heads; ++track) {
        uint32_t listed = 0;
        for (uint32_t r = 1; r <= g.sectors; ++r) listed += !missing.count(uint64_t{track} * g.sectors + r - 1);
        if (listed > 0) put_le32(image, 0x20 + 4 * track, static_cast<uint32_t>(image.size()));  // else unformatted
        for (uint32_t r = g.sectors; r >= 1; --r) {
            const uint64_t n = uint64_t{track} * g.sectors + r - 1;
            if (missing.count(n)) continue;
            std::string h(16, '\0');
            h[0] = static_cast<char>(track / g.heads), h[1] = static_cast<char>(track % g.heads);
            h[2] = static_cast<char>(r), h[3] = static_cast<char>(size_code);
            put_le16(h, 4, listed);
            put_le16(h, 14, g.sector_size);
            image += h + sectors.substr(n * g.sector_size, g.sector_size);
        }
    }
    put_le32(image, 0x1C, static_cast<uint32_t>(image.size()));
    return image;
}

std::string partitioned_disk(const TestGeometry& g, const std::vector<PartitionSpec>& partitions) {
    std::string disk(g.bytes(), '\0');
    disk[g.sector_size - 2] = '\x55', disk[g.sector_size - 1] = '\xAA';
    const uint64_t cylinder = uint64_t{g.heads} * g.sectors * g.sector_size;
    for (size_t i = 0; i < partitions.size(); ++i) {
        const PartitionSpec& p = partitions[i];
        const size_t e = g.sector_size + 32 * i;
        disk[e] = '\xA0';      // bootable MS-DOS
        disk[e + 1] = '\xA1';  // active, FAT
        put_le16(disk, e + 6, p.first_cylinder);  // IPL
        put_le16(disk, e + 10, p.first_cylinder);
        put_le16(disk, e + 14, p.last_cylinder);
        std::string name = p.name;
        name.resize(16, ' ');
        disk.replace(e + 16, 16, name);
        EXPECT_LE(p.file_system.size(), (p.last_cylinder - p.first_cylinder + 1) * cylinder);
        disk.replace(p.first_cylinder * cylinder, p.file_system.size(), p.file_system);
    }
    return disk;
}
