// What pc98disk prints of an image: the file listing and the description of its disk.
#pragma once

#include "disk_image/disk_files.h"

#include <string>
#include <vector>

// One line a file: its partition ("-" on a disk without a table), size, date and time,
// and its path in UTF-8.
std::string listing_line(const ImageFile& file);

// The container, geometry, partitions and file systems, as lines of text or as JSON.
std::string image_description(const DiskImage& image);
std::string image_description_json(const DiskImage& image);
