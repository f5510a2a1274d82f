// D88/D98 images: a header of 0x20 bytes (name, protection, media type, the disk's size)
// and a table of track offsets, each track a list of sectors, each with a 16-byte header
// (its cylinder, head, number and size code, the track's sector count, the data's
// length). Sectors are placed by their numbers, not by their order in the list, and a
// sector the list lacks is missing from the disk rather than taken from its neighbour.
#include "disk_image/disk.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTableOffset = 0x20;
constexpr uint32_t kMaxTracks = 164;
constexpr uint32_t kMaxSectorsPerTrack = 64;  // a PC-98 track holds at most 26
constexpr uint32_t kMaxSizeCode = 4;          // 2,048 bytes

struct ListedSector {
    uint32_t track;
    uint32_t number;  // R, from 1
    uint32_t size;    // bytes
    uint64_t data;    // where its data begins
};

// The track offsets of the table: as many as lie before the first track's data.
Status read_track_table(const ByteSource& source, std::vector<uint32_t>& tracks) {
    uint8_t table[kMaxTracks * 4];
    if (Status read = read_bytes(source, kTableOffset, sizeof table, table); !read.ok()) return read;
    uint32_t count = kMaxTracks;
    for (uint32_t t = 0; t < kMaxTracks; ++t) {
        const uint32_t offset = le32(table + 4 * t);
        if (offset != 0 && offset >= kTableOffset) count = std::min(count, (offset - kTableOffset) / 4);
    }
    for (uint32_t t = 0; t < count; ++t) tracks.push_back(le32(table + 4 * t));
    return succeeded();
}

// The sectors one track lists.
Status read_track(const ByteSource& source, uint32_t track, uint64_t offset, std::vector<ListedSector>& sectors) {
    const std::string where = "track " + std::to_string(track) + " ";
    uint32_t count = 1;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t h[16];
        if (!read_bytes(source, offset, sizeof h, h).ok()) return failed(where + "runs past the image's end");
        if (i == 0) count = le16(h + 4);
        if (count > kMaxSectorsPerTrack)
            return failed(where + "lists " + std::to_string(count) + " sectors, more than a track holds");
        const uint32_t size_code = h[3], data_length = le16(h + 14);
        if (offset + sizeof h + data_length > source.size) return failed(where + "runs past the image's end");
        if (size_code <= kMaxSizeCode && data_length >= (128u << size_code))
            sectors.push_back({track, h[2], 128u << size_code, offset + sizeof h});
        offset += sizeof h + data_length;
    }
    return succeeded();
}

}  // namespace

bool has_d88_header(const ByteSource& source) {
    uint8_t h[kTableOffset + kMaxTracks * 4];
    if (!read_bytes(source, 0, sizeof h, h).ok()) return false;
    const uint8_t media = h[0x1B];
    const uint32_t size = le32(h + 0x1C);
    uint32_t first = UINT32_MAX;  // the first track's data, wherever the table lists it
    for (uint32_t t = 0; t < kMaxTracks; ++t)
        if (const uint32_t offset = le32(h + kTableOffset + 4 * t); offset != 0) first = std::min(first, offset);
    return size <= source.size && (media == 0x00 || media == 0x10 || media == 0x20 || media == 0x30 || media == 0x40) &&
           first >= kTableOffset + 4 * 160 && first <= size;
}

Status read_d88_sectors(const ByteSource& whole, Disk& disk) {
    // A file may hold several disks one after another: the first is read, within its size.
    uint8_t size_field[4];
    if (Status read = read_bytes(whole, 0x1C, sizeof size_field, size_field); !read.ok()) return read;
    ByteSource source = whole;
    source.size = le32(size_field);
    disk.container = "D88";
    disk.source = source;
    disk.sector_list = true;
    std::vector<uint32_t> tracks;
    if (Status read = read_track_table(source, tracks); !read.ok()) return read;
    std::vector<ListedSector> listed;
    for (uint32_t t = 0; t < tracks.size(); ++t)
        if (tracks[t] != 0)
            if (Status read = read_track(source, t, tracks[t], listed); !read.ok()) return read;
    // The disk's sectors are those of the size most of them have; the others (a track of
    // another format) are not part of the file system.
    std::map<uint32_t, uint32_t> sizes;
    for (const ListedSector& s : listed) ++sizes[s.size];
    if (sizes.empty()) return failed("its sector lists hold no sector");
    const uint32_t size = std::max_element(sizes.begin(), sizes.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    uint32_t per_track = 0, last_track = 0;
    for (const ListedSector& s : listed)
        if (s.size == size && s.number >= 1 && s.number <= kMaxSectorsPerTrack) {
            per_track = std::max(per_track, s.number);
            last_track = std::max(last_track, s.track);
        }
    if (size < 256 || per_track == 0) return failed("its sectors are too small to hold a file system");
    disk.geometry = {last_track / 2 + 1, 2, per_track, size};
    disk.sectors.assign(disk.sector_count(), kMissingSector);
    for (const ListedSector& s : listed)
        if (s.size == size && s.number >= 1 && s.number <= per_track) {
            uint64_t& slot = disk.sectors[uint64_t{s.track} * per_track + s.number - 1];
            if (slot == kMissingSector) slot = s.data;  // the first of sectors listed twice
        }
    disk.missing_sectors = static_cast<uint32_t>(std::count(disk.sectors.begin(), disk.sectors.end(), kMissingSector));
    return succeeded();
}
