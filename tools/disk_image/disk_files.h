// The files of a disk image: its container, its partitions (a floppy has one file system
// and no table) and their FAT file systems, and the files MS-DOS patterns pick out.
#pragma once

#include "disk_image/disk.h"
#include "disk_image/fat_volume.h"
#include "disk_image/partitions.h"

#include <memory>
#include <string>
#include <vector>

// One file system of the image, or why the partition holds none that is read.
struct ImageVolume {
    Partition partition;  // number 0 on a disk without a table
    std::string refusal;  // empty when `fat` is read
    FatVolume fat;
    std::vector<FatFile> files;
    std::vector<std::string> problems;  // what of its directories cannot be read
};

struct DiskImage {
    Disk disk;
    std::vector<ImageVolume> volumes;
};

// Reads the image's container, partition table, file systems and directories. Fails when
// the container or the table is refused; a partition without a file system that is read
// is kept with the reason. The image is held by pointer: its volumes point at its disk.
Status open_disk_image(const ByteSource& source, const std::string& file_name, std::unique_ptr<DiskImage>& image);

// True when a file system of the image is read.
bool has_file_system(const DiskImage& image);

// A file a pattern picks out.
struct ImageFile {
    const ImageVolume* volume;
    const FatFile* file;
};

// A pattern over the image's files: "[N:][DIR/]NAME" in UTF-8, '/' or '\' between
// directories. NAME matches as MS-DOS wildcards do (pc98/dos_names.h), case ignored; DIR,
// when given, is the one directory searched (a leading '/' or nothing before it is the
// root), else every directory is; N picks partition N alone.
struct ImagePattern {
    int partition = -1;          // -1 for all
    bool any_directory = true;
    std::string directory;       // upper case code page 932, "" for the root, ending in '/' otherwise
    std::string name;            // upper case code page 932
};
// Fails when the pattern has characters code page 932 lacks.
Status parse_image_pattern(const std::string& text, ImagePattern& pattern);

// The image's files that the pattern picks out, in listing order.
std::vector<ImageFile> find_image_files(const DiskImage& image, const ImagePattern& pattern);

// A code page 932 path as UTF-8 (its bytes as they are when they are not code page 932).
std::string utf8_path(const std::string& cp932_path);
