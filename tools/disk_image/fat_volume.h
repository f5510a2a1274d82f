// FAT12 and FAT16 file systems as PC-98 disks carry them, read only: sectors of 256 to
// 2,048 bytes, a boot sector with its parameter block or, on the floppies that old
// systems formatted without one, the parameters their media byte stands for.
//
// Every walk is bounded by the volume: a cluster is read as part of a directory at most
// once, a file's chain is followed for its size and no further, and a chain that loops,
// leaves the volume or ends early is reported, never followed; at most 2^20 files of a
// volume are listed, directories at most 32 deep.
#pragma once

#include "disk_image/disk.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FatVolume {
    const Disk* disk = nullptr;
    uint64_t offset = 0;        // bytes into the disk
    int fat_bits = 0;           // 12 or 16
    uint32_t sector_size = 0;   // the file system's own, which may differ from the disk's
    uint32_t cluster_size = 0;  // bytes
    uint32_t clusters = 0;      // data clusters, numbered from 2
    uint32_t root_entries = 0;
    uint64_t total_size = 0;    // bytes the file system spans, as its boot sector gives them
    bool default_parameters = false;  // no parameter block: those of the media byte
    uint64_t root_offset = 0;   // bytes into the volume
    uint64_t data_offset = 0;
    std::vector<uint16_t> next;  // the first FAT: each cluster's successor
    std::string label;           // the volume label, code page 932 bytes
};

struct FatFile {
    std::string path;  // code page 932 bytes, directories before '/', no leading '/'
    uint32_t size = 0;
    uint16_t date = 0, time = 0;  // as the directory entry keeps them
    uint16_t cluster = 0;         // its first
};

// Reads the boot sector and the first FAT of the file system at `offset` of the disk.
Status open_fat(const Disk& disk, uint64_t offset, FatVolume& volume);

// Every file of the volume: each directory's files in their order, then its subdirectories'
// in turn, depth first. What
// cannot be read of a damaged directory is a line in `problems`; the rest is listed.
void list_fat_files(const FatVolume& volume, std::vector<FatFile>& files, std::vector<std::string>& problems);

// Gives the file's bytes to `sink` a cluster at a time; fails, with the reason, as soon
// as its chain cannot give them all or `sink` fails.
Status read_fat_file(const FatVolume& volume, const FatFile& file,
                     const std::function<Status(const uint8_t*, size_t)>& sink);
