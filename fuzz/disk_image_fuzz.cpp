// The disk image reader on fuzzed images: the container, the partition table and the FAT
// file systems, every file listed and read whole. Whatever the bytes, the walk ends in
// bounded time and memory, and every file read gives exactly its size or a reason.
#include "disk_image/disk_files.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void read_everything(const ByteSource& source, const char* name) {
    std::unique_ptr<DiskImage> image;
    if (!open_disk_image(source, name, image).ok()) return;
    for (const ImageVolume& volume : image->volumes)
        for (const FatFile& file : volume.files) {
            uint64_t read = 0;
            const Status status = read_fat_file(volume.fat, file, [&](const uint8_t*, size_t length) {
                read += length;
                return succeeded();
            });
            if (status.ok() && read != file.size) std::abort();
        }
    ImagePattern pattern;
    if (parse_image_pattern("*.*", pattern).ok()) (void)find_image_files(*image, pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteSource source = memory_source(data, size);
    // The FDI and HDI headers are one; the name tells which the image is.
    read_everything(source, "IMAGE.FDI");
    read_everything(source, "IMAGE.HDI");
    read_everything(source, "IMAGE.D88");
    return 0;
}
