// A PC-98 disk image as the sectors of its disk: the container found by its header (FDI and
// HDI, NHD, D88/D98) or, for a raw floppy image (HDM, IMG), by its size; its geometry; and
// reads of the disk's bytes, from a flat run of sectors or through a sector list.
#pragma once

#include "disk_image/byte_source.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DiskGeometry {
    uint32_t cylinders = 0;
    uint32_t heads = 0;
    uint32_t sectors = 0;      // per track
    uint32_t sector_size = 0;  // bytes
};

// Where a sector list (D88) has no sector.
inline constexpr uint64_t kMissingSector = UINT64_MAX;

struct Disk {
    std::string container;  // "FDI", "HDI", "NHD", "D88", "HDM" or "raw"
    bool hard_disk = false;
    DiskGeometry geometry;
    ByteSource source;
    uint64_t data_offset = 0;       // a flat image: where the first sector begins
    bool sector_list = false;       // the sectors lie where `sectors` says, not in one run
    std::vector<uint64_t> sectors;  // a sector list: each sector's data by its number, or kMissingSector
    uint32_t missing_sectors = 0;   // how many of those the list lacks

    uint64_t sector_count() const {
        return uint64_t{geometry.cylinders} * geometry.heads * geometry.sectors;
    }
    uint64_t size() const { return sector_count() * geometry.sector_size; }
};

// Finds the container of the image; `file_name` (its extension) tells the headers that
// floppy and hard-disk images share apart. Fails with the reason the image is refused.
Status open_disk(const ByteSource& source, std::string_view file_name, Disk& disk);

// Reads `length` bytes of the disk from byte `offset`; fails, with the reason, on a read
// past the disk's end or of a sector the image lacks.
Status read_disk(const Disk& disk, uint64_t offset, size_t length, uint8_t* out);

// True when the file name has the extension of a disk image read here (FDI, HDM, D88, D98,
// 88D, 98D, HDI, NHD, IMG), in any letter case.
bool has_disk_image_extension(std::string_view file_name);

// The geometry in words, "2HD 1.23 MB" for the usual floppies, else its figures.
std::string describe_geometry(const DiskGeometry& geometry);

// The sector list of a D88/D98 image (d88_sectors.cpp); fails when the list is unusable.
Status read_d88_sectors(const ByteSource& source, Disk& disk);
// True when the image begins with a D88/D98 header.
bool has_d88_header(const ByteSource& source);
