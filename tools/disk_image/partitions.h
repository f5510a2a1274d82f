// The PC-98 partition table of a hard disk: sixteen 32-byte entries in the disk's second
// sector, each giving its partition's start as cylinder, head and sector of the disk's
// geometry, its last cylinder and its name.
#pragma once

#include "disk_image/disk.h"

#include <cstdint>
#include <string>
#include <vector>

struct Partition {
    int number = 0;       // from 1, as the table lists it; 0 for a disk without a table
    uint64_t offset = 0;  // bytes into the disk
    uint64_t length = 0;  // bytes
    std::string name;     // code page 932 bytes, trailing spaces and NULs cut
    std::string refusal;       // why it cannot be read (it lies outside the disk), else empty
};

// The partitions of the hard disk's table, in table order; one that runs past the disk's
// end is cut there. Fails when the table cannot be read or lists no partition.
Status read_partitions(const Disk& disk, std::vector<Partition>& partitions);
