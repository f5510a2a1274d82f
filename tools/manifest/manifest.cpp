// The picture manifest as JSON, through nlohmann::json.
#include "manifest/manifest.h"

#include <nlohmann/json.hpp>

#include <cstdio>

using json = nlohmann::ordered_json;

namespace {

// Placements beyond this are refused as numbers; far smaller ones already miss the screen.
constexpr int64_t kLargestCoordinate = int64_t{1} << 40;

// A palette as 16 strings of six hex digits.
json palette_json(const Palette& palette) {
    json entries = json::array();
    for (int n = 0; n < kPaletteEntries; ++n) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", palette.rgb[3 * n], palette.rgb[3 * n + 1], palette.rgb[3 * n + 2]);
        entries.push_back(hex);
    }
    return entries;
}

// The value of one hex digit, or -1.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A palette from 16 strings of six hex digits.
Status palette_from_json(const json& entries, Palette& palette) {
    if (!entries.is_array() || entries.size() != kPaletteEntries) return failed("\"palette\" must list 16 entries");
    for (int n = 0; n < kPaletteEntries; ++n) {
        const json& entry = entries[static_cast<size_t>(n)];
        const std::string text = entry.is_string() ? entry.get<std::string>() : "";
        bool good = text.size() == 6;
        for (int c = 0; good && c < 3; ++c) {
            const int high = hex_digit(text[2 * c]), low = hex_digit(text[2 * c + 1]);
            good = high >= 0 && low >= 0;
            palette.rgb[3 * n + c] = static_cast<uint8_t>(high * 16 + low);
        }
        if (!good) return failed("palette entry " + std::to_string(n) + " must be six hex digits (red, green, blue)");
    }
    return succeeded();
}

// The integer member `key` of the object, within +-2^40.
Status integer_member(const json& object, const char* key, int64_t& value) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return failed(std::string("\"") + key + "\" must be an integer");
    const bool in_range = found->is_number_unsigned()
                              ? found->get<uint64_t>() <= uint64_t(kLargestCoordinate)
                              : found->get<int64_t>() >= -kLargestCoordinate && found->get<int64_t>() <= kLargestCoordinate;
    if (!in_range) return failed(std::string("\"") + key + "\" is out of range");
    value = found->get<int64_t>();
    return succeeded();
}

// True when the object holds `key` as true.
bool flag_member(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// One picture from its JSON object.
Status picture_from_json(const json& object, ManifestPicture& picture) {
    if (!object.is_object()) return failed("not an object");
    const auto kind = object.find("kind");
    if (kind == object.end() || !kind->is_string() || !parse_kind(kind->get<std::string>(), picture.kind))
        return failed("\"kind\" must be zrv, zrv-nopal, beta or raw");
    for (const char* place : {"x", "y"})
        if (Status read = integer_member(object, place, place[0] == 'x' ? picture.x : picture.y); !read.ok()) return read;
    for (const char* size : {"width", "height"}) {
        int64_t& into = size[0] == 'w' ? picture.width : picture.height;
        if (!object.contains(size)) continue;
        if (Status read = integer_member(object, size, into); !read.ok()) return read;
    }
    if (object.contains("palette")) {
        Palette palette{};
        if (Status read = palette_from_json(object.at("palette"), palette); !read.ok()) return read;
        picture.palette = palette;
    }
    const auto png = object.find("png");
    if (png == object.end() || !(png->is_string() || png->is_null())) return failed("\"png\" must be a file name or null");
    picture.png = png->is_string() ? png->get<std::string>() : "";
    picture.screen_dependent = flag_member(object, "screen_dependent");
    picture.writes_outside = flag_member(object, "writes_outside");
    picture.outside_screen = flag_member(object, "outside_screen");
    return succeeded();
}

}  // namespace

std::string manifest_json(const Manifest& manifest) {
    json pictures = json::array();
    for (size_t i = 0; i < manifest.pictures.size(); ++i) {
        const ManifestPicture& p = manifest.pictures[i];
        json object = {{"index", i},         {"kind", kind_name(p.kind)}, {"x", p.x},
                       {"y", p.y},           {"width", p.width},          {"height", p.height}};
        if (p.palette) object["palette"] = palette_json(*p.palette);
        object["png"] = p.png.empty() ? json(nullptr) : json(p.png);
        if (p.screen_dependent) object["screen_dependent"] = true;
        if (p.writes_outside) object["writes_outside"] = true;
        if (p.outside_screen) object["outside_screen"] = true;
        pictures.push_back(std::move(object));
    }
    const json document = {{"program", "zrvunpack"},
                           {"source", manifest.source},
                           {"preset", manifest.preset},
                           {"pictures", std::move(pictures)}};
    return document.dump(2) + "\n";
}

bool json_can_hold(const std::string& text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

Status parse_manifest(const std::string& text, Manifest& manifest) {
    manifest = Manifest{};
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        return failed(std::string("not JSON: ") + e.what());
    }
    const auto pictures = document.is_object() ? document.find("pictures") : document.end();
    if (!document.is_object() || pictures == document.end() || !pictures->is_array())
        return failed("no \"pictures\" list");
    if (document.contains("source") && document["source"].is_string()) manifest.source = document["source"].get<std::string>();
    for (size_t i = 0; i < pictures->size(); ++i) {
        ManifestPicture picture;
        if (Status read = picture_from_json((*pictures)[i], picture); !read.ok())
            return failed("picture " + std::to_string(i) + ": " + read.error);
        manifest.pictures.push_back(std::move(picture));
    }
    return succeeded();
}
