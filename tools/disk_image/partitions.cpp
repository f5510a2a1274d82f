// The PC-98 partition table.
#include "disk_image/partitions.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kEntries = 16;
constexpr int kEntrySize = 32;

}  // namespace

Status read_partitions(const Disk& disk, std::vector<Partition>& partitions) {
    partitions.clear();
    uint8_t table[kEntries * kEntrySize];
    const DiskGeometry& g = disk.geometry;
    if (Status read = read_disk(disk, g.sector_size, sizeof table, table); !read.ok())
        return failed("its partition table cannot be read: " + read.error);
    const uint64_t per_cylinder = uint64_t{g.heads} * g.sectors;
    for (int i = 0; i < kEntries; ++i) {
        const uint8_t* e = table + i * kEntrySize;
        if (e[0] == 0 || e[1] == 0) continue;  // an unused entry
        Partition p;
        p.number = i + 1;
        const uint64_t start = (uint64_t{le16(e + 10)} * g.heads + e[9]) * g.sectors + e[8];
        const uint64_t end = (uint64_t{le16(e + 14)} + 1) * per_cylinder;
        const uint64_t last = std::min(end, disk.sector_count());
        if (start >= last) p.refusal = "it lies outside the disk";
        p.offset = start * g.sector_size;
        p.length = start < last ? (last - start) * g.sector_size : 0;
        p.name.assign(reinterpret_cast<const char*>(e + 16), 16);
        while (!p.name.empty() && (p.name.back() == ' ' || p.name.back() == '\0')) p.name.pop_back();
        partitions.push_back(p);
    }
    if (partitions.empty()) return failed("its partition table lists no partition");
    return succeeded();
}
