// Opening a disk image down to its files, and patterns over them.
#include "disk_image/disk_files.h"

#include "host/shown_name.h"
#include "pc98/dos_names.h"

#include <algorithm>

namespace {

// A refusal stays with its volume and does not fail the image, so one unreadable partition leaves
// the others usable. Directory problems are kept apart and do not make a refusal.
void read_volume(const Disk& disk, ImageVolume& volume) {
    if (!volume.partition.refusal.empty()) {
        volume.refusal = volume.partition.refusal;
        return;
    }
    if (Status opened = open_fat(disk, volume.partition.offset, volume.fat); !opened.ok()) {
        volume.refusal = opened.error;
        return;
    }
    list_fat_files(volume.fat, volume.files, volume.problems);
}

// The directory part of a file's path, with its '/'.
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

Status open_disk_image(const ByteSource& source, const std::string& file_name, std::unique_ptr<DiskImage>& image) {
    image = std::make_unique<DiskImage>();
    // The disk is read straight into its final place on the heap, because open_fat keeps a pointer
    // to it that must stay valid as long as the volumes are used.
    if (Status opened = open_disk(source, file_name, image->disk); !opened.ok()) return opened;
    const Disk& disk = image->disk;
    std::vector<Partition> partitions;
    if (disk.hard_disk) {
        FatVolume whole;
        // A failed table is forgiven when a FAT file system opens at offset 0; otherwise the
        // table's own error is returned, not that of the second try.
        if (Status table = read_partitions(disk, partitions); !table.ok()) {
            if (!open_fat(disk, 0, whole).ok()) return table;
            partitions.clear();  // a disk without a table, its file system from the first sector
        }
    }
    // Floppies come here, as does a hard disk whose table is absent or lists nothing; the whole
    // disk then becomes partition 0.
    if (partitions.empty())
        partitions.push_back({.number = 0, .offset = 0, .length = disk.size(), .name = {}, .refusal = {}});
    for (const Partition& p : partitions) {
        ImageVolume& volume = image->volumes.emplace_back();
        volume.partition = p;
    }
    for (ImageVolume& volume : image->volumes) read_volume(disk, volume);
    return succeeded();
}

bool has_file_system(const DiskImage& image) {
    return std::any_of(image.volumes.begin(), image.volumes.end(), [](const ImageVolume& v) { return v.refusal.empty(); });
}

Status parse_image_pattern(const std::string& text, ImagePattern& pattern) {
    pattern = ImagePattern{};
    std::string rest = text;
    const size_t colon = rest.find(':');
    // The prefix must be one or two digits and a colon, which also keeps std::stoi in range.
    // "2:*.EXE" picks partition 2, while in "A:X" the colon stays part of the pattern.
    if (colon != std::string::npos && colon > 0 && colon <= 2 &&
        rest.find_first_not_of("0123456789") == colon) {
        pattern.partition = std::stoi(rest.substr(0, colon));
        rest.erase(0, colon + 1);
    }
    // This is done while the text is still UTF-8: in code page 932 the byte of '\\' can also be
    // the second half of a full-width character, which the replacement would break.
    for (char& c : rest)
        if (c == '\\') c = '/';
    std::string cp932;
    if (!utf8_to_cp932(rest, cp932)) return failed("has characters that MS-DOS names cannot hold");
    cp932 = dos_upper(cp932);
    // Searching bytes for '/' is sound after the conversion, as no second byte of a code page 932
    // character has its value.
    const size_t slash = cp932.rfind('/');
    if (slash != std::string::npos) {
        pattern.any_directory = false;
        pattern.directory = cp932.substr(0, slash + 1);
        while (!pattern.directory.empty() && pattern.directory.front() == '/') pattern.directory.erase(0, 1);
        pattern.name = cp932.substr(slash + 1);
    } else {
        pattern.name = cp932;
    }
    // A pattern that stops at a prefix or a directory, such as "2:" or "GAME/", stands for all the
    // files there.
    if (pattern.name.empty()) pattern.name = "*.*";
    return succeeded();
}

// The result points into the image's volumes and file lists, so it is valid only while the image
// lives and those are unchanged.
std::vector<ImageFile> find_image_files(const DiskImage& image, const ImagePattern& pattern) {
    std::vector<ImageFile> found;
    for (const ImageVolume& volume : image.volumes) {
        if (pattern.partition >= 0 && volume.partition.number != pattern.partition) continue;
        for (const FatFile& file : volume.files) {
            const std::string upper = dos_upper(file.path);
            const std::string directory = directory_of(upper);
            // The directories must be equal, so "GAME/" does not take in files of "GAME/DATA/".
            if (!pattern.any_directory && directory != pattern.directory) continue;
            if (dos_name_matches(pattern.name, std::string_view(upper).substr(directory.size())))
                found.push_back({&volume, &file});
        }
    }
    return found;
}

std::string utf8_path(const std::string& cp932_path) {
    std::string utf8;
    return cp932_to_utf8(cp932_path, utf8) ? utf8 : cp932_path;
}
