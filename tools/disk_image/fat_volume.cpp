// The FAT12/FAT16 reader.
#include "disk_image/fat_volume.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace {

constexpr uint32_t kEntrySize = 32;
constexpr int kMaxDepth = 32;  // deeper than any MS-DOS path of 64 characters reaches
constexpr size_t kMaxFiles = size_t{1} << 20;  // far more than any disk of the machine held
constexpr uint8_t kDirectory = 0x10, kVolumeLabel = 0x08, kLongName = 0x0F;

// Both kDefaults and parameter_block fill this by position, so a change in the order of the fields
// must be made in all three places.
struct Parameters {
    uint32_t sector_size, sectors_per_cluster, reserved, fats, root_entries, total_sectors, fat_sectors;
    uint8_t media;
};

// The parameters of floppies formatted without a parameter block, by media byte and the
// disk's sector size.
struct DefaultParameters {
    uint8_t media;
    uint32_t disk_sector_size;
    Parameters parameters;
};
// For the first row the root begins at sector 1 + 2 * 2 = 5 and takes 192 * 32 / 1024 = 6 sectors,
// so data begins at 11 and leaves 1,221 clusters.
constexpr std::array<DefaultParameters, 2> kDefaults = {{
    {0xFE, 1024, {1024, 1, 1, 2, 192, 1232, 2, 0xFE}},  // 2HD 1.23 MB
    {0xFB, 512, {512, 2, 1, 2, 112, 1280, 2, 0xFB}},     // 2DD 640 KB
}};

bool power_of_two(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

Parameters parameter_block(const uint8_t* b) {
    // The 16-bit count is zero when the volume's sectors do not fit it, and the 32-bit field at 32
    // then holds them.
    const uint32_t total16 = le16(b + 19);
    return {le16(b + 11), b[13], le16(b + 14), b[16], le16(b + 17), total16 ? total16 : le32(b + 32), le16(b + 22),
            b[21]};
}

// These limits carry the arithmetic of open_fat: the sizes it divides by are not zero, and a
// cluster, which sets the size of the read buffers, is at most 65,536 bytes.
bool plausible(const Parameters& p) {
    return (p.sector_size == 256 || p.sector_size == 512 || p.sector_size == 1024 || p.sector_size == 2048) &&
           power_of_two(p.sectors_per_cluster) && p.sectors_per_cluster * p.sector_size <= 65536 &&
           p.reserved >= 1 && p.fats >= 1 && p.fats <= 4 && p.root_entries >= 1 && p.fat_sectors >= 1 &&
           p.total_sectors >= 1 && p.media >= 0xF0;
}

// The FAT's entry for cluster `n` from its bytes.
uint16_t fat_entry(const std::vector<uint8_t>& fat, int bits, uint32_t n) {
    if (bits == 16) return le16(&fat[2 * n]);
    // Two 12-bit entries share three bytes. Entries 2 and 3 lie in bytes 3 to 5: entry 2 is the
    // low 12 bits of the pair at byte 3, entry 3 the high 12 bits of the pair at byte 4.
    const uint16_t pair = le16(&fat[n * 3 / 2]);
    return n & 1 ? pair >> 4 : pair & 0x0FFF;
}

// Data clusters are numbered from 2, so 1,221 of them are 2 to 1222. A number that passes is also
// a valid index into tables of clusters + 2 elements, such as next.
bool is_cluster(const FatVolume& v, uint32_t c) { return c >= 2 && c < v.clusters + 2; }
bool is_chain_end(const FatVolume& v, uint32_t c) { return c >= (v.fat_bits == 12 ? 0xFF8u : 0xFFF8u); }

// The cluster must have passed is_cluster, as c - 2 would wrap for 0 or 1.
uint64_t cluster_offset(const FatVolume& v, uint32_t c) {
    return v.offset + v.data_offset + uint64_t{c - 2} * v.cluster_size;
}

// A directory entry's name as "NAME.EXT", spaces cut; empty when its bytes cannot be a name.
std::string entry_name(const uint8_t* e) {
    std::string base(reinterpret_cast<const char*>(e), 8), ext(reinterpret_cast<const char*>(e + 8), 3);
    // A first byte of E5h marks a deleted entry, so a name that really begins with it is stored
    // with 05h instead.
    if (static_cast<uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);  // a name that begins with E5h
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    // The padding is cut from each part before they are joined: "README  " and "TXT" become
    // "README.TXT", and an empty extension leaves no dot.
    const std::string name = ext.empty() ? base : base + "." + ext;
    if (base.empty()) return {};
    // Below 40h no byte is the second of a full-width character: these are never part of a name.
    for (const char c : name)
        if (static_cast<uint8_t>(c) < 0x20 || c == '/' || c == '*' || c == '?') return {};
    return name;
}

struct PendingDirectory {
    std::string path;  // with its trailing '/', empty for the root
    uint32_t cluster;  // 0 for the root
    int depth;
};

// The walk of every directory, each cluster read as one at most once.
struct DirectoryWalk {
    const FatVolume& volume;
    std::vector<FatFile>& files;
    std::vector<std::string>& problems;
    // Indexed by cluster and shared by the whole walk, this is what ends it on a damaged disk
    // where directories lead back to each other.
    std::vector<bool> read_as_directory;
    std::vector<PendingDirectory> pending;
    bool full = false;  // kMaxFiles listed: nothing more is read

    // Takes in one block of entries; false at the directory's end marker.
    bool take_entries(const PendingDirectory& dir, const uint8_t* block, size_t length) {
        for (size_t at = 0; at + kEntrySize <= length; at += kEntrySize) {
            const uint8_t* e = block + at;
            // A zero first byte ends the whole directory, not just this block, so false also tells
            // read_directory to follow the chain no further.
            if (e[0] == 0x00) return false;
            // The entries "." and ".." lead back to the directory itself and its parent, which
            // would be reported as loops if they were queued.
            if (e[0] == 0xE5 || e[0] == '.' || e[11] == kLongName) continue;
            if (e[11] & kVolumeLabel) continue;
            const std::string name = entry_name(e);
            if (name.empty()) {
                problems.push_back("an entry of " + where(dir) + " has no proper name; it is passed over");
                continue;
            }
            const uint16_t cluster = le16(e + 26);
            if (e[11] & kDirectory) {
                // The check comes before queuing because read_directory uses the first cluster as
                // an index without testing it again.
                if (!is_cluster(volume, cluster))
                    problems.push_back("directory " + dir.path + name + " starts outside the volume");
                else if (dir.depth + 1 > kMaxDepth)
                    problems.push_back("directory " + dir.path + name + " lies deeper than " +
                                       std::to_string(kMaxDepth) + " levels; it is not read");
                else
                    pending.push_back({dir.path + name + "/", cluster, dir.depth + 1});
                continue;
            }
            // The limit is reported once. After that, full makes read_directory return at once, so
            // the directories still pending drain without being read.
            if (files.size() == kMaxFiles) {
                if (!full) problems.push_back("the volume lists more than " + std::to_string(kMaxFiles) + " files; the rest are not read");
                full = true;
                return false;
            }
            // The first cluster is stored unchecked: an empty file commonly has 0 there, and
            // read_fat_file tests it when there is data to read.
            files.push_back({dir.path + name, le32(e + 28), le16(e + 24), le16(e + 22), cluster});
        }
        return true;
    }

    static std::string where(const PendingDirectory& dir) {
        return dir.path.empty() ? std::string("the root directory") : "directory " + dir.path;
    }

    void read_root() {
        const PendingDirectory root{"", 0, 0};
        // On FAT12 and FAT16 the root is one run of fixed length outside the clusters, so it has
        // no chain to follow and needs no mark in read_as_directory.
        std::vector<uint8_t> block(uint64_t{volume.root_entries} * kEntrySize);
        if (Status read = read_disk(*volume.disk, volume.offset + volume.root_offset, block.size(), block.data());
            !read.ok()) {
            problems.push_back("the root directory cannot be read: " + read.error);
            return;
        }
        take_entries(root, block.data(), block.size());
    }

    void read_directory(const PendingDirectory& dir) {
        if (full) return;
        std::vector<uint8_t> block(volume.cluster_size);
        for (uint32_t c = dir.cluster;;) {
            // The mark is tested before the cluster is read, so entries already listed from it are
            // not listed twice. What the directory gave before that point is kept.
            if (read_as_directory[c]) {
                problems.push_back(where(dir) + " contains itself or another directory's clusters; the rest of it is not read");
                return;
            }
            read_as_directory[c] = true;
            if (Status read = read_disk(*volume.disk, cluster_offset(volume, c), block.size(), block.data()); !read.ok()) {
                problems.push_back(where(dir) + " cannot be read: " + read.error);
                return;
            }
            if (!take_entries(dir, block.data(), block.size())) return;
            const uint32_t following = volume.next[c];
            // The end mark is tested before is_cluster, which it also fails; in the other order
            // each normal end would be reported as a broken chain.
            if (is_chain_end(volume, following)) return;
            if (!is_cluster(volume, following)) {
                problems.push_back(where(dir) + ": its cluster chain leaves the volume");
                return;
            }
            c = following;
        }
    }
};

}  // namespace

// The volume keeps the address of disk, which must outlive it and stay where it is. On failure v
// may be partly filled and is not to be used.
Status open_fat(const Disk& disk, uint64_t offset, FatVolume& v) {
    v = FatVolume{};
    v.disk = &disk;
    v.offset = offset;
    uint8_t boot[64];
    if (Status read = read_disk(disk, offset, sizeof boot, boot); !read.ok())
        return failed("its boot sector cannot be read: " + read.error);
    Parameters p = parameter_block(boot);
    if (!plausible(p)) {
        uint8_t media = 0;
        // Without a parameter block the media byte is taken from the first byte of the FAT. Both
        // defaults have one reserved sector, so the FAT begins one sector in; a failed read there
        // counts as no match.
        const auto found = std::find_if(kDefaults.begin(), kDefaults.end(), [&](const DefaultParameters& d) {
            return d.disk_sector_size == disk.geometry.sector_size &&
                   read_disk(disk, offset + d.parameters.sector_size, 1, &media).ok() && media == d.media;
        });
        if (found == kDefaults.end()) return failed("no FAT file system: its boot sector has no parameter block");
        p = found->parameters;
        v.default_parameters = true;
    }
    v.sector_size = p.sector_size;
    v.cluster_size = p.sectors_per_cluster * p.sector_size;
    v.root_entries = p.root_entries;
    v.total_size = uint64_t{p.total_sectors} * p.sector_size;
    const uint64_t root_sector = p.reserved + uint64_t{p.fats} * p.fat_sectors;
    // This rounds up, as a root that fills part of a sector still occupies all of it.
    const uint64_t root_sectors = (uint64_t{p.root_entries} * kEntrySize + p.sector_size - 1) / p.sector_size;
    v.root_offset = root_sector * p.sector_size;
    v.data_offset = (root_sector + root_sectors) * p.sector_size;
    // This must come before the subtraction below, which is unsigned and would wrap to a huge
    // cluster count.
    if (root_sector + root_sectors >= p.total_sectors) return failed("its file system leaves no room for data");
    // Sectors left over that do not fill a cluster are dropped: the 640 KB default has (1280 - 12)
    // / 2 = 634 clusters.
    const uint64_t clusters = (p.total_sectors - root_sector - root_sectors) / p.sectors_per_cluster;
    if (clusters >= 65525) return failed("its file system is FAT32, which PC-98 systems do not write");
    v.clusters = static_cast<uint32_t>(clusters);
    // The number of clusters alone decides the width of the entries, whatever the boot sector may
    // say in text.
    v.fat_bits = clusters < 4085 ? 12 : 16;
    // For 1,221 clusters this is 1223 * 3 / 2 + 1 = 1,835 bytes. With an even number of entries it
    // is one more than they take (7 for 4 entries, which fill 6), hence the one byte allowed
    // below.
    const uint64_t fat_bytes = v.fat_bits == 12 ? (uint64_t{v.clusters} + 2) * 3 / 2 + 1 : (uint64_t{v.clusters} + 2) * 2;
    if (fat_bytes > uint64_t{p.fat_sectors} * p.sector_size + (v.fat_bits == 12 ? 1 : 0))
        return failed("its FAT is too short for its clusters");
    // The spare zero bytes keep the two-byte read of the last entry inside the buffer.
    std::vector<uint8_t> fat(fat_bytes + 1, 0);
    const uint64_t fat_offset = offset + uint64_t{p.reserved} * p.sector_size;
    // The read stops at the end of the first FAT, so bytes of whatever follows it are not taken
    // for entries.
    const size_t readable = static_cast<size_t>(std::min<uint64_t>(fat_bytes, uint64_t{p.fat_sectors} * p.sector_size));
    if (Status read = read_disk(disk, fat_offset, readable, fat.data()); !read.ok())
        return failed("its FAT cannot be read: " + read.error);
    // Unpacking the FAT once makes following a chain a plain index by cluster number. Elements 0
    // and 1 are no clusters and are kept only so that the numbers need no shift.
    v.next.resize(v.clusters + 2);
    for (uint32_t c = 0; c < v.clusters + 2; ++c) v.next[c] = fat_entry(fat, v.fat_bits, c);
    uint8_t label[kEntrySize];
    for (uint32_t i = 0; i < v.root_entries; ++i) {
        // A read error ends the search for a label just as the end of the directory does; the
        // volume still opens, without a label.
        if (!read_disk(disk, offset + v.root_offset + uint64_t{i} * kEntrySize, kEntrySize, label).ok() || label[0] == 0)
            break;
        if (label[0] != 0xE5 && label[11] != kLongName && (label[11] & kVolumeLabel)) {
            v.label.assign(reinterpret_cast<const char*>(label), 11);
            while (!v.label.empty() && v.label.back() == ' ') v.label.pop_back();
            break;
        }
    }
    return succeeded();
}

void list_fat_files(const FatVolume& volume, std::vector<FatFile>& files, std::vector<std::string>& problems) {
    // The fields are filled by position, in the order DirectoryWalk declares them.
    DirectoryWalk walk{volume, files, problems, std::vector<bool>(volume.clusters + 2, false), {}, false};
    walk.read_root();
    // Depth first, each directory's subdirectories in their order.
    std::reverse(walk.pending.begin(), walk.pending.end());
    while (!walk.pending.empty()) {
        // The directory is moved out before the pop, because read_directory adds to pending and a
        // reference into it would not survive.
        const PendingDirectory dir = std::move(walk.pending.back());
        walk.pending.pop_back();
        const size_t before = walk.pending.size();
        walk.read_directory(dir);
        // Only the newly added part is turned round, so the first subdirectory is taken next. With
        // B waiting, A's children A1 and A2 make the stack B, A2, A1, and the walk goes A, A1, A2,
        // B.
        std::reverse(walk.pending.begin() + static_cast<std::ptrdiff_t>(before), walk.pending.end());
    }
}

Status read_fat_file(const FatVolume& volume, const FatFile& file,
                     const std::function<Status(const uint8_t*, size_t)>& sink) {
    // An empty file has no chain, so its cluster field is not looked at and sink is not called.
    if (file.size == 0) return succeeded();
    // The size, not the end mark, sets how many clusters are read: 2,500 bytes in clusters of
    // 1,024 need 3, the last giving 452 bytes. Links after the last one needed are not examined.
    const uint64_t needed = (uint64_t{file.size} + volume.cluster_size - 1) / volume.cluster_size;
    if (needed > volume.clusters) return failed("its size is larger than the volume");
    std::vector<bool> seen(volume.clusters + 2, false);
    std::vector<uint8_t> block(volume.cluster_size);
    uint64_t left = file.size;
    uint32_t c = file.cluster;
    for (uint64_t i = 0; i < needed; ++i) {
        if (i > 0) {
            c = volume.next[c];
            // This is tested before is_cluster so that a chain that is too short gets its own
            // message.
            if (is_chain_end(volume, c)) return failed("its cluster chain ends before its size");
        }
        // The range test must come before seen[c] and cluster_offset, which both rely on it.
        if (!is_cluster(volume, c)) return failed("its cluster chain leaves the volume");
        if (seen[c]) return failed("its cluster chain loops");
        seen[c] = true;
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, volume.cluster_size));
        if (Status read = read_disk(*volume.disk, cluster_offset(volume, c), piece, block.data()); !read.ok())
            return read;
        // The block is used again for the next cluster, so sink must finish with the bytes before
        // it returns. When a later cluster fails, sink has already had the earlier pieces.
        if (Status taken = sink(block.data(), piece); !taken.ok()) return taken;
        left -= piece;
    }
    return succeeded();
}
