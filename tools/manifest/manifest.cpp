// The picture manifest as JSON, through nlohmann::json.
#include "manifest/manifest.h"

#include "palette/presets.h"
#include "render/screen_image.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

// Placements beyond this are refused as numbers; far smaller ones already miss the screen.
constexpr int64_t kLargestCoordinate = int64_t{1} << 40;
// A manifest nests no deeper than a palette entry in a picture in the list; the parse
// stops at anything deeper, so that its memory stays in proportion to its text.
constexpr int kDeepestNesting = 4;

// The parse of a text nested deeper than a manifest.
struct TooDeep : std::runtime_error {
    TooDeep() : std::runtime_error("nested deeper than a manifest") {}
};


// The value of one hex digit, or -1.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes from hex digits; false when the text is not an even number of them.
template <class Bytes>
bool hex_into(const std::string& text, Bytes& bytes) {
    if (text.size() % 2 != 0) return false;
    bytes.resize(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<typename Bytes::value_type>(high * 16 + low);
    }
    return true;
}

// Bytes as hex digits, two a byte.
template <class Bytes>
std::string hex_of(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto b : bytes) {
        const auto byte = static_cast<uint8_t>(b);
        text += digits[byte >> 4], text += digits[byte & 15];
    }
    return text;
}

// The string member `key` of the object into `value`, when it is there; false when it is there and not a string.
bool string_member(const json& object, const char* key, std::string& value) {
    const auto found = object.find(key);
    if (found == object.end()) return true;
    if (!found->is_string()) return false;
    value = found->get<std::string>();
    return true;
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
    if (const auto tied = object.find("tied_pixels"); tied != object.end())
        if (!tied->is_string() || !hex_into(tied->get<std::string>(), picture.tied_pixels))
            return failed("\"tied_pixels\" must be hex digits, two a byte");
    if (!string_member(object, "bytes", picture.bytes) || (object.contains("bytes") && picture.bytes.empty()))
        return failed("\"bytes\" must be a file name");
    picture.screen_dependent = flag_member(object, "screen_dependent");
    picture.writes_outside = flag_member(object, "writes_outside");
    picture.outside_screen = flag_member(object, "outside_screen");
    return succeeded();
}

// The manifest from its parsed document.
Status manifest_from_json(const json& document, Manifest& manifest) {
    const auto pictures = document.is_object() ? document.find("pictures") : document.end();
    if (!document.is_object() || pictures == document.end() || !pictures->is_array())
        return failed("no \"pictures\" list");
    if (const auto source = document.find("source"); source != document.end() && source->is_string())
        manifest.source = source->get<std::string>();
    if (const auto bytes = document.find("source_bytes"); bytes != document.end())
        if (!bytes->is_string() || !hex_into(bytes->get<std::string>(), manifest.source_bytes))
            return failed("\"source_bytes\" must be hex digits, two a byte");
    if (const auto preset = document.find("preset"); preset != document.end()) {
        if (!preset->is_number_integer() || preset->get<int64_t>() < 0 || preset->get<int64_t>() >= kPresetCount)
            return failed("\"preset\" must be 0 to 6");
        manifest.preset = static_cast<int16_t>(preset->get<int64_t>());
    }
    for (size_t i = 0; i < pictures->size(); ++i) {
        ManifestPicture picture;
        if (Status read = picture_from_json((*pictures)[i], picture); !read.ok())
            return failed("picture " + std::to_string(i) + ": " + read.error);
        manifest.pictures.push_back(std::move(picture));
    }
    return succeeded();
}

}  // namespace

std::string hex_text(const std::string& bytes) { return hex_of(bytes); }
bool hex_bytes(const std::string& text, std::string& bytes) { return hex_into(text, bytes); }

int64_t visible_lines(int64_t x0, int64_t y0, int64_t columns, int64_t lines) {
    int64_t visible = 0;
    while (visible < lines && placement_in_visible_planes(x0, y0, columns, visible + 1)) ++visible;
    return visible;
}

std::vector<std::string> palette_hex(const Palette& palette) {
    std::vector<std::string> entries;
    for (int n = 0; n < kPaletteEntries; ++n) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", palette.rgb[3 * n], palette.rgb[3 * n + 1], palette.rgb[3 * n + 2]);
        entries.push_back(hex);
    }
    return entries;
}

std::string manifest_json(const Manifest& manifest) {
    json pictures = json::array();
    for (size_t i = 0; i < manifest.pictures.size(); ++i) {
        const ManifestPicture& p = manifest.pictures[i];
        json object = {{"index", i},         {"kind", kind_name(p.kind)}, {"x", p.x},
                       {"y", p.y},           {"width", p.width},          {"height", p.height}};
        if (p.palette) object["palette"] = palette_hex(*p.palette);
        object["png"] = p.png.empty() ? json(nullptr) : json(p.png);
        if (p.screen_dependent) object["screen_dependent"] = true;
        if (p.writes_outside) object["writes_outside"] = true;
        if (p.outside_screen) object["outside_screen"] = true;
        if (!p.tied_pixels.empty()) object["tied_pixels"] = hex_of(p.tied_pixels);
        if (!p.bytes.empty()) object["bytes"] = p.bytes;
        pictures.push_back(std::move(object));
    }
    json document = {{"program", "zrvunpack"}, {"source", manifest.source}};
    if (!manifest.source_bytes.empty()) document["source_bytes"] = hex_of(manifest.source_bytes);
    document["preset"] = manifest.preset;
    document["pictures"] = std::move(pictures);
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
    Status read = succeeded();
    try {
        const json::parser_callback_t shallow = [](int depth, json::parse_event_t, json&) {
            if (depth > kDeepestNesting) throw TooDeep();
            return true;
        };
        read = manifest_from_json(json::parse(text, shallow), manifest);
    } catch (const json::exception& e) {
        read = failed(std::string("not a manifest: ") + e.what());
    } catch (const TooDeep& e) {
        read = failed(std::string("not a manifest: ") + e.what());
    }
    if (!read.ok()) manifest = Manifest{};
    return read;
}

std::vector<uint8_t> deflate_tied_pixels(const std::vector<uint8_t>& numbers) {
    uLongf size = compressBound(static_cast<uLong>(numbers.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, numbers.data(), static_cast<uLong>(numbers.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(size);
    return packed;
}

Status inflate_tied_pixels(const std::vector<uint8_t>& tied_pixels, size_t count, std::vector<uint8_t>& numbers) {
    // One byte more than asked shows data that give too many.
    numbers.assign(count + 1, 0);
    uLongf size = static_cast<uLongf>(numbers.size());
    const int result = uncompress(numbers.data(), &size, tied_pixels.data(), static_cast<uLong>(tied_pixels.size()));
    if ((result != Z_OK && result != Z_BUF_ERROR) || size != count) {
        numbers.clear();
        return failed("\"tied_pixels\" do not hold one number for each of its " + std::to_string(count) + " pixels");
    }
    numbers.resize(count);
    return succeeded();
}
