// The containers of PC-98 disk images: FDI and HDI (a header of 32 bytes giving its own
// length, the data's length and the geometry), NHD (a "T98HDDIMAGE.R0" header of 512
// bytes with the geometry), D88/D98 (sector lists, d88_sectors.cpp) and raw floppy images
// (HDM, IMG), known by their sizes.
#include "disk_image/disk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

struct FloppyForm {
    const char* name;
    DiskGeometry geometry;
};

// The floppy forms a raw image is known by.
constexpr std::array<FloppyForm, 5> kFloppyForms = {{
    {"2HD 1.23 MB", {77, 2, 8, 1024}},
    {"1.44 MB", {80, 2, 18, 512}},
    {"2HC 1.2 MB", {80, 2, 15, 512}},
    {"2DD 640 KB", {80, 2, 8, 512}},
    {"2DD 720 KB", {80, 2, 9, 512}},
}};

bool same_geometry(const DiskGeometry& a, const DiskGeometry& b) {
    return a.cylinders == b.cylinders && a.heads == b.heads && a.sectors == b.sectors && a.sector_size == b.sector_size;
}

// The file name's extension in upper case, without its dot.
std::string upper_extension(std::string_view file_name) {
    // The directory part is cut off first, so that a dot in it is not taken for the extension's:
    // "disks.d88/GAME" gives an empty string, not "D88/GAME".
    const size_t slash = file_name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    const size_t dot = base.rfind('.');
    std::string ext(dot == std::string_view::npos ? std::string_view() : base.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ext;
}

// The geometry's figures within what PC-98 disks have; the reason otherwise.
Status check_geometry(const DiskGeometry& g) {
    // Each figure is bounded on both sides, so a flat image's size stays far inside 64 bits (65535
    // * 255 * 255 * 2048 is about 8.7e12).
    const uint32_t n = g.sector_size;
    if (n != 256 && n != 512 && n != 1024 && n != 2048)
        return failed("its header gives sectors of " + std::to_string(n) + " bytes (256 to 2,048 are read)");
    if (g.cylinders == 0 || g.cylinders > 65535 || g.heads == 0 || g.heads > 255 || g.sectors == 0 || g.sectors > 255)
        return failed("its header gives an impossible geometry (" + std::to_string(g.cylinders) + " cylinders, " +
                      std::to_string(g.heads) + " heads, " + std::to_string(g.sectors) + " sectors)");
    return succeeded();
}

// A flat image's disk: the sectors from `data_offset`, all of them within the image.
Status flat_disk(const ByteSource& source, uint64_t data_offset, Disk& disk) {
    // The geometry must be set before the call. It is checked before disk.size() multiplies its
    // figures, since they come straight from a header and could overflow the product.
    if (Status valid = check_geometry(disk.geometry); !valid.ok()) return valid;
    disk.source = source;
    disk.data_offset = data_offset;
    // An image longer than its disk is accepted, and read_disk, bounded by disk.size(), does not
    // reach the extra bytes.
    if (data_offset > source.size || disk.size() > source.size - data_offset)
        return failed("its header gives a disk of " + std::to_string(disk.size()) + " bytes, more than the image holds");
    return succeeded();
}

// This settles floppy or hard disk when the extension does not. The raw forms above, with 2 heads
// and 77 or 80 cylinders, all pass.
bool is_floppy_geometry(const DiskGeometry& g) { return g.heads <= 2 && g.cylinders <= 100; }

// The 32-byte header that FDI and HDI images share.
Status read_anex_header(const ByteSource& source, const std::string& ext, Disk& disk) {
    uint8_t h[32];
    if (Status read = read_bytes(source, 0, sizeof h, h); !read.ok()) return read;
    const uint32_t header_size = le32(h + 8);
    // The header stores these fields in the reverse of DiskGeometry's order: sector size at 16,
    // sectors at 20, heads at 24, cylinders at 28.
    disk.geometry = {le32(h + 28), le32(h + 24), le32(h + 20), le32(h + 16)};
    // The extension decides when it is HDI or FDI, whatever the geometry says. With another one
    // the geometry does: 615 cylinders and 8 heads under "X.IMG" make a hard disk.
    disk.hard_disk = ext == "HDI" || (ext != "FDI" && !is_floppy_geometry(disk.geometry));
    disk.container = disk.hard_disk ? "HDI" : "FDI";
    // The header size becomes the offset of the first sector, so a value below 32 would make the
    // header's own fields part of the disk.
    if (header_size < sizeof h) return failed("its " + disk.container + " header gives its own size as too small");
    return flat_disk(source, header_size, disk);
}

// This header has no signature, so several fields must agree before an image is taken for one
// without the extension's word.
bool looks_like_anex_header(const ByteSource& source) {
    uint8_t h[32];
    if (!read_bytes(source, 0, sizeof h, h).ok() || le32(h) != 0) return false;
    // Both are widened to 64 bits so that their sum below cannot wrap, as two 32-bit values near
    // the maximum would.
    const uint64_t header_size = le32(h + 8), data_size = le32(h + 12);
    return header_size >= sizeof h && header_size <= source.size && data_size > 0 && le32(h + 16) != 0 &&
           header_size + data_size <= source.size;
}

constexpr char kNhdSignature[] = "T98HDDIMAGE.R0";

// The comparison takes in the literal's closing zero, 15 bytes in all, so a longer text that
// merely begins the same way does not match.
bool has_nhd_signature(const ByteSource& source) {
    char s[sizeof kNhdSignature];
    return read_bytes(source, 0, sizeof s, reinterpret_cast<uint8_t*>(s)).ok() &&
           std::memcmp(s, kNhdSignature, sizeof s) == 0;
}

// The 512-byte NHD header: signature, comment, then its size and the geometry.
Status read_nhd_header(const ByteSource& source, Disk& disk) {
    // 0x120 bytes reach past the last field used, the two bytes at 0x11C; the rest of the header
    // is not needed.
    uint8_t h[0x120];
    if (Status read = read_bytes(source, 0, sizeof h, h); !read.ok()) return read;
    disk.container = "NHD";
    disk.hard_disk = true;
    disk.geometry = {le32(h + 0x114), le16(h + 0x118), le16(h + 0x11A), le16(h + 0x11C)};
    return flat_disk(source, le32(h + 0x110), disk);
}

}  // namespace

// The order goes from the strongest evidence to the weakest: a signature, a header whose fields
// are checked, the extension or a plausible header, and last the bare size. A raw image must match
// a known size to the byte.
Status open_disk(const ByteSource& source, std::string_view file_name, Disk& disk) {
    disk = Disk{};
    const std::string ext = upper_extension(file_name);
    if (has_nhd_signature(source)) return read_nhd_header(source, disk);
    if (has_d88_header(source)) return read_d88_sectors(source, disk);
    if (ext == "FDI" || ext == "HDI" || looks_like_anex_header(source)) return read_anex_header(source, ext, disk);
    // The five forms have five different sizes (the first is 77 * 2 * 8 * 1024 = 1,261,568 bytes),
    // so their order in the table does not affect the match.
    for (const FloppyForm& form : kFloppyForms)
        if (source.size == uint64_t{form.geometry.cylinders} * form.geometry.heads * form.geometry.sectors *
                               form.geometry.sector_size) {
            disk.container = ext == "HDM" ? "HDM" : "raw";
            disk.geometry = form.geometry;
            return flat_disk(source, 0, disk);
        }
    return failed("not a disk image that is read here (FDI, HDM, D88/D98, HDI, NHD, or a raw floppy image of "
                  "640 KB, 720 KB, 1.2 MB, 1.23 MB or 1.44 MB)");
}

Status read_disk(const Disk& disk, uint64_t offset, size_t length, uint8_t* out) {
    if (offset > disk.size() || length > disk.size() - offset) return failed("a read runs past the disk's end");
    if (!disk.sector_list) return read_bytes(disk.source, disk.data_offset + offset, length, out);
    const uint32_t n = disk.geometry.sector_size;
    // Neighbouring sectors of the disk may lie apart in the image, so each pass stops at a
    // sector's end. With 1,024-byte sectors, 1,000 bytes from offset 1500 are 548 bytes of sector
    // 1 from its byte 476, then 452 of sector 2.
    while (length > 0) {
        const uint64_t sector = offset / n;
        const size_t within = static_cast<size_t>(offset % n);
        const size_t piece = std::min<size_t>(length, n - within);
        // A missing sector fails the whole read, though the pieces before it are already in out.
        // The message turns the index back into a place: with 8 sectors and 2 heads, index 25 is
        // sector 2 of cylinder 1, head 1.
        if (disk.sectors[sector] == kMissingSector) {
            const DiskGeometry& g = disk.geometry;
            const uint64_t track = sector / g.sectors;
            return failed("the image lacks sector " + std::to_string(sector % g.sectors + 1) + " of cylinder " +
                          std::to_string(track / g.heads) + ", head " + std::to_string(track % g.heads));
        }
        if (Status read = read_bytes(disk.source, disk.sectors[sector] + within, piece, out); !read.ok()) return read;
        out += piece, offset += piece, length -= piece;
    }
    return succeeded();
}

bool has_disk_image_extension(std::string_view file_name) {
    const std::string ext = upper_extension(file_name);
    for (const char* known : {"FDI", "HDM", "D88", "D98", "88D", "98D", "HDI", "NHD", "IMG"})
        if (ext == known) return true;
    return false;
}

std::string describe_geometry(const DiskGeometry& g) {
    std::string figures = std::to_string(g.cylinders) + " cylinders, " + std::to_string(g.heads) + " heads, " +
                          std::to_string(g.sectors) + " sectors of " + std::to_string(g.sector_size) + " bytes";
    // The form's name is given only when all four figures agree; an equal total size is not
    // enough.
    for (const FloppyForm& form : kFloppyForms)
        if (same_geometry(form.geometry, g)) return std::string(form.name) + " (" + figures + ")";
    return figures;
}
