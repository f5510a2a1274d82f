// PC-98 disk images for the tests: FAT file systems made by mkfs.fat and filled by mcopy
// (dosfstools and mtools), put into the containers' layouts here, byte by byte.
#pragma once

#include "support/process.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct TestGeometry {
    uint32_t cylinders, heads, sectors, sector_size;
    uint64_t bytes() const { return uint64_t{cylinders} * heads * sectors * sector_size; }
};

// The usual floppies.
inline constexpr TestGeometry k2hd = {77, 2, 8, 1024};
inline constexpr TestGeometry k2dd = {80, 2, 8, 512};
inline constexpr TestGeometry k144 = {80, 2, 18, 512};

// A file to put on a disk: its path as the disk lists it, in UTF-8 ('/' between
// directories; only the file name may have characters outside ASCII), and its bytes.
struct DiskFileSpec {
    std::string path;
    std::string bytes;
};

// A FAT file system of `kib` KiB made by mkfs.fat with sectors of `sector_size` bytes and
// `options` besides (-F 12, -s 2, ...), holding the files. Names outside ASCII are put in
// as code page 932 bytes, the first E5h kept as 05h, as MS-DOS keeps them.
std::string make_fat(const TempDir& dir, uint32_t kib, uint32_t sector_size, const std::vector<std::string>& options,
                     const std::vector<DiskFileSpec>& files);

// The same made by mtools' mformat for the disk's geometry, whose sectors may be of 256
// bytes, which mkfs.fat does not make.
std::string make_fat_of_geometry(const TempDir& dir, const TestGeometry& g, const std::vector<DiskFileSpec>& files);

// An FDI image of the floppy's sectors: its 4,096-byte header, then the sectors.
std::string fdi_image(const std::string& sectors, const TestGeometry& g);
// An HDI image of the hard disk's sectors, the same way.
std::string hdi_image(const std::string& sectors, const TestGeometry& g);
// An NHD image: its 512-byte "T98HDDIMAGE.R0" header, then the sectors.
std::string nhd_image(const std::string& sectors, const TestGeometry& g);

// A D88 image of the floppy's sectors, each track's sectors listed last to first (so out
// of order) and the sectors numbered in `missing` (from 0, in disk order) left out.
std::string d88_image(const std::string& sectors, const TestGeometry& g, uint8_t media,
                      const std::set<uint64_t>& missing = {});
// Where the data of the disk's sector `n` lies in the D88 image above without missing sectors.
uint64_t d88_sector_data(const TestGeometry& g, uint64_t n);

// A partition of a hard disk: its cylinders and file system.
struct PartitionSpec {
    uint32_t first_cylinder, last_cylinder;
    std::string file_system;  // its bytes, at most the cylinders' length
    std::string name;
};
// The hard disk's sectors: an IPL sector, the PC-98 partition table in the second
// sector, and the partitions' file systems at their cylinders.
std::string partitioned_disk(const TestGeometry& g, const std::vector<PartitionSpec>& partitions);

// Little-endian fields put into bytes.
void put_le16(std::string& bytes, size_t at, uint32_t value);
void put_le32(std::string& bytes, size_t at, uint32_t value);
