// zrvunpack --info: the walk's findings as lines and as JSON (nlohmann-json).
#include "file_info.h"

#include "checksum/sha256.h"
#include "encode/picture_pack.h"
#include "mag_image/mag_image.h"
#include "pc98/screen.h"
#include "host/shown_name.h"
#include "manifest/manifest.h"

#include <nlohmann/json.hpp>

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

using json = nlohmann::ordered_json;

namespace {

constexpr int kSchemaVersion = 1;

// "640×400"
std::string size_text(const UnpackedPicture& p) { return std::to_string(p.width * 8) + "×" + std::to_string(p.height); }

// What a person reads of the picture's palette.
std::string palette_text(const UnpackedPicture& p) {
    if (p.shown_preset < 0) return "own";
    return "preset " + std::to_string(p.shown_preset) + (p.own_palette ? " (own not shown)" : "");
}

// "1 byte", "2 bytes": the count and the word, plural but for one.
std::string counted(int32_t count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The walk's warnings and the marks of a picture, for people.
std::string notes_text(const UnpackedPicture& p, int32_t stray_after) {
    std::vector<std::string> notes;
    if (p.stray_before > 0) notes.push_back(counted(p.stray_before, "stray byte") + " before it");
    if (!p.complete) notes.push_back("the data end inside it");
    if (p.outside_screen) notes.push_back("not on the screen");
    if (p.screen_dependent) notes.push_back("depends on the screen before it");
    if (p.writes_outside) notes.push_back("writes outside its area");
    if (stray_after > 0) notes.push_back(counted(stray_after, "byte") + " left over after it");
    std::string text;
    for (const std::string& note : notes) text += (text.empty() ? "" : "; ") + note;
    return text;
}

// The columns a terminal gives UTF-8 text: two for a wide character (as code page 932
// names' kanji and kana are), none for a combining one, one for any other, by the C
// library's tables of the UTF-8 locale.
size_t columns(const std::string& text) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    const locale_t before = utf8 ? uselocale(utf8) : nullptr;
    size_t width = 0;
    std::mbstate_t state{};
    for (const char *at = text.data(), *end = at + text.size(); at < end;) {
        wchar_t c = 0;
        const size_t n = utf8 ? std::mbrtowc(&c, at, static_cast<size_t>(end - at), &state) : 1;
        if (n == 0 || n > static_cast<size_t>(end - at)) {  // not a character here: a byte, a column
            state = {}, ++at, ++width;
            continue;
        }
        const int w = utf8 ? wcwidth(c) : 1;
        width += w < 0 ? 1 : static_cast<size_t>(w);
        at += n;
    }
    if (before) uselocale(before);
    return width;
}

json picture_json(const UnpackedPicture& p, size_t index, const std::string& sha256) {
    json palette = {{"shown", p.shown_preset < 0 ? "own" : "preset"}};
    if (p.shown_preset >= 0) palette["preset"] = p.shown_preset;
    if (p.own_palette) palette["own"] = palette_hex(*p.own_palette);
    return {{"index", index},
            {"kind", kind_name(kind_of_image_type(p.image_type))},
            {"x", p.x0 * 8},
            {"y", p.y0},
            {"width", p.width * 8},
            {"height", p.height},
            {"offset", p.offset},
            {"bytes", p.bytes},
            {"sha256", sha256},
            {"palette", std::move(palette)},
            {"screen_dependent", p.screen_dependent},
            {"writes_outside", p.writes_outside},
            {"outside_screen", p.outside_screen},
            {"complete", p.complete},
            {"stray_bytes_before", p.stray_before}};
}

// The picture of a MAG file, in the members every picture has.
json mag_picture_json(const FileInfo& f) {
    const MagPicture& m = f.mag;
    std::vector<std::string> own;
    for (int n = 0; n < kPaletteEntries; ++n) {
        char hex[7];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", m.palette.rgb[3 * n], m.palette.rgb[3 * n + 1], m.palette.rgb[3 * n + 2]);
        own.push_back(hex);
    }
    return {{"index", 0},
            {"kind", "mag"},
            {"x", m.x},
            {"y", m.y},
            {"width", m.width},
            {"height", m.height},
            {"offset", 0},
            {"bytes", f.bytes},
            {"sha256", f.sha256},
            {"palette", {{"shown", "own"}, {"own", own}}},
            {"screen_dependent", false},
            {"writes_outside", false},
            {"outside_screen", m.x + m.width > kScreenWidth || m.y + m.height > kScreenHeight},
            {"complete", true},
            {"stray_bytes_before", 0}};
}

// One line of --info for a MAG file.
std::vector<std::string> mag_row(const FileInfo& f) {
    const MagPicture& m = f.mag;
    return {shown_name(f.name), "0", "mag", std::to_string(m.width) + "×" + std::to_string(m.height),
            std::to_string(m.x) + "," + std::to_string(m.y), std::to_string(f.bytes), "own", ""};
}

}  // namespace

FileInfo mag_file_info(const std::string& name, const uint8_t* bytes, size_t size) {
    FileInfo info;
    info.name = name;
    info.is_mag = true;
    info.bytes = static_cast<int64_t>(size);
    IndexedImage image;  // read whole, so that a file whose pixels do not decode is reported
    const Status read = mag_image(bytes, size, image);
    if (!read.ok()) {
        info.error = read.error;
        return info;
    }
    mag_read_header(bytes, static_cast<int32_t>(size), info.mag);
    info.sha256 = sha256_hex(bytes, size);
    return info;
}

FileInfo file_info(const std::string& name, bool is_p_file, const PictureInput& file, size_t size,
                   int16_t preset_number) {
    FileInfo info;
    info.name = name;
    info.is_p_file = is_p_file;
    info.bytes = static_cast<int64_t>(size);
    info.sha256 = sha256_hex(file.buffer, size);
    info.stray_after = unpack_pictures(file, preset_number, [&](UnpackedPicture& p) {
        p.image = IndexedImage{};
        info.picture_sha256.push_back(sha256_hex(file.buffer + p.offset, static_cast<size_t>(p.bytes)));
        info.pictures.push_back(std::move(p));
    });
    return info;
}

std::string info_json(const std::vector<FileInfo>& files, int16_t preset) {
    json list = json::array();
    for (const FileInfo& f : files) {
        json file = {{"name", f.name}};
        if (!f.name_bytes.empty()) file["name_bytes"] = hex_text(f.name_bytes);
        if (!f.error.empty()) {
            file["error"] = f.error;
        } else {
            file["type"] = f.is_mag ? "MAG" : f.is_p_file ? "P" : "ZRV";
            file["bytes"] = f.bytes;
            file["sha256"] = f.sha256;
            json pictures = json::array();
            if (f.is_mag) pictures.push_back(mag_picture_json(f));
            for (size_t i = 0; i < f.pictures.size(); ++i) pictures.push_back(picture_json(f.pictures[i], i, f.picture_sha256[i]));
            file["pictures"] = std::move(pictures);
            file["stray_bytes_after"] = f.stray_after;
        }
        list.push_back(std::move(file));
    }
    const json document = {{"schema", "zrvunpack-info"},
                           {"version", kSchemaVersion},
                           {"preset", preset},
                           {"files", std::move(list)}};
    // A name neither UTF-8 nor code page 932 shows its stray bytes as U+FFFD, as JSON holds only UTF-8.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::vector<std::string> info_lines(const std::vector<FileInfo>& files) {
    std::vector<std::vector<std::string>> rows = {{"file", "picture", "kind", "size", "place", "bytes", "palette", "notes"}};
    for (const FileInfo& f : files) {
        if (f.is_mag && f.error.empty()) rows.push_back(mag_row(f));
        for (size_t i = 0; i < f.pictures.size(); ++i) {
            const UnpackedPicture& p = f.pictures[i];
            rows.push_back({shown_name(f.name), std::to_string(i), kind_name(kind_of_image_type(p.image_type)), size_text(p),
                            std::to_string(p.x0 * 8) + "," + std::to_string(p.y0), std::to_string(p.bytes),
                            palette_text(p), notes_text(p, i + 1 == f.pictures.size() ? f.stray_after : 0)});
        }
    }
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], columns(row[c]));
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(widths[c] - columns(row[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}
