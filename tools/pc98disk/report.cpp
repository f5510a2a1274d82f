// The listing and the description of an image.
#include "report.h"

#include "host/shown_name.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

// "YYYY-MM-DD HH:MM" of a directory entry's stamp; "-" where none is kept.
std::string stamp(uint16_t date, uint16_t time) {
    if (date == 0) return "-               ";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                  time >> 11, (time >> 5) & 63);
    return text;
}

std::string partition_name(const ImageVolume& v) {
    return v.partition.number == 0 ? "-" : std::to_string(v.partition.number);
}

std::string file_system_line(const ImageVolume& v) {
    if (!v.refusal.empty()) return v.refusal;
    const FatVolume& f = v.fat;
    std::string line = "FAT" + std::to_string(f.fat_bits) + " of " + std::to_string(f.total_size) + " bytes, " +
                       std::to_string(f.sector_size) + "-byte sectors, " +
                       std::to_string(f.cluster_size) + "-byte clusters";
    if (f.default_parameters) line += " (no parameter block: those of its media byte)";
    if (!f.label.empty()) line += ", label \"" + shown_name(f.label) + "\"";
    return line + ", " + std::to_string(v.files.size()) + (v.files.size() == 1 ? " file" : " files");
}

}  // namespace

std::string listing_line(const ImageFile& file) {
    char size[24];
    std::snprintf(size, sizeof size, "%10u", file.file->size);
    return partition_name(*file.volume) + "  " + size + "  " + stamp(file.file->date, file.file->time) + "  " +
           shown_name(utf8_path(file.file->path));
}

std::string image_description(const DiskImage& image) {
    const Disk& d = image.disk;
    std::string text = "container: " + d.container + (d.hard_disk ? ", a hard disk\n" : ", a floppy disk\n");
    text += "geometry: " + describe_geometry(d.geometry) + "\n";
    if (d.sector_list) text += "missing sectors: " + std::to_string(d.missing_sectors) + "\n";
    for (const ImageVolume& v : image.volumes) {
        if (v.partition.number == 0) {
            text += "file system: " + file_system_line(v) + "\n";
            continue;
        }
        text += "partition " + std::to_string(v.partition.number) + " \"" + shown_name(v.partition.name) +
                "\": from byte " + std::to_string(v.partition.offset) + ", " + std::to_string(v.partition.length) +
                " bytes: " + file_system_line(v) + "\n";
    }
    return text;
}

std::string image_description_json(const DiskImage& image) {
    const Disk& d = image.disk;
    nlohmann::json j;
    j["container"] = d.container;
    j["hard_disk"] = d.hard_disk;
    j["geometry"] = {{"cylinders", d.geometry.cylinders},
                     {"heads", d.geometry.heads},
                     {"sectors", d.geometry.sectors},
                     {"sector_size", d.geometry.sector_size}};
    if (d.sector_list) j["missing_sectors"] = d.missing_sectors;
    j["partitions"] = nlohmann::json::array();
    for (const ImageVolume& v : image.volumes) {
        nlohmann::json p = {{"number", v.partition.number},
                            {"name", shown_name(v.partition.name)},
                            {"offset", v.partition.offset},
                            {"length", v.partition.length}};
        if (!v.refusal.empty()) {
            p["refusal"] = v.refusal;
        } else {
            p["file_system"] = {{"type", "FAT" + std::to_string(v.fat.fat_bits)},
                                {"size", v.fat.total_size},
                                {"sector_size", v.fat.sector_size},
                                {"cluster_size", v.fat.cluster_size},
                                {"clusters", v.fat.clusters},
                                {"label", shown_name(v.fat.label)},
                                {"files", v.files.size()}};
        }
        j["partitions"].push_back(p);
    }
    return j.dump(2) + "\n";
}
