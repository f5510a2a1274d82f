// MAG encoder: copy flags chosen for the smallest file, then the file assembled.
//
// The size of a MAG file is fixed except for two parts: one byte of flag B for each
// flag byte that differs from the one above it, and two bytes of pixel data for each
// unit with flag 0. Which flags may code a unit depends on the picture alone, and a
// flag byte's cost depends only on itself and on the flag byte above it. So each
// column of flag bytes is an independent chain down the lines, and a shortest path
// over it (states: the 256 values of the flag byte) gives the smallest total exactly.
// Any other choice, the usual first-match search among them, is a path of the same
// graph, so it is never smaller.
#include "mag_encoder/mag_encode.h"

#include "mag/mag_format.h"

#include <array>
#include <bitset>
#include <cstring>

namespace {

constexpr uint8_t kFirstMatchOrder[15] = {1, 4, 5, 6, 7, 9, 10, 2, 8, 11, 12, 13, 14, 3, 15};
constexpr char kUserName[] = "zrvl              ";  // 18 bytes, blank-padded
constexpr int32_t kUnreachable = 1 << 29;

// The picture's units as their 2 bytes of pixel data, first byte high.
std::vector<uint16_t> picture_units(const IndexedImage& image) {
    std::vector<uint16_t> units;
    units.reserve(image.pixels.size() / 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        uint16_t unit = 0;
        for (size_t k = 0; k < 4; ++k) unit = static_cast<uint16_t>(unit << 4 | (image.pixels[i + k] & 15));
        units.push_back(unit);
    }
    return units;
}

// For each unit a mask of the flags that code it: bit 0 always, bit f when the source
// lies inside the picture and holds the same pixels.
std::vector<uint16_t> flag_choices(const std::vector<uint16_t>& units, int per_line, int lines) {
    std::vector<uint16_t> choices(units.size(), 1);
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < per_line; ++x) {
            const uint16_t unit = units[static_cast<size_t>(y) * per_line + x];
            for (int f = 1; f < 16; ++f) {
                const int sx = x + kMagCopyFrom[f].dx, sy = y + kMagCopyFrom[f].dy;
                if (sx >= 0 && sy >= 0 && units[static_cast<size_t>(sy) * per_line + sx] == unit)
                    choices[static_cast<size_t>(y) * per_line + x] |= static_cast<uint16_t>(1 << f);
            }
        }
    return choices;
}

// The flag of each unit by the usual search, two to a flag byte.
std::vector<uint8_t> first_match_flags(const std::vector<uint16_t>& choices) {
    std::vector<uint8_t> flags(choices.size() / 2);
    for (size_t u = 0; u < choices.size(); ++u) {
        uint8_t flag = 0;
        for (uint8_t f : kFirstMatchOrder)
            if (choices[u] >> f & 1) {
                flag = f;
                break;
            }
        flags[u / 2] = static_cast<uint8_t>(flags[u / 2] | flag << (u % 2 ? 0 : 4));
    }
    return flags;
}

// The flag bytes of the smallest file: a shortest path down each column of flag bytes,
// where a flag byte costs 2 per flag 0 in it, plus 1 when it differs from the one above.
std::vector<uint8_t> smallest_flags(const std::vector<uint16_t>& choices, int per_line, int lines) {
    const int bytes_per_line = per_line / 2;
    std::vector<uint8_t> flags(static_cast<size_t>(bytes_per_line) * lines);
    std::vector<std::bitset<256>> kept(lines);  // the best way to this value keeps the value above
    std::vector<uint8_t> best(lines);           // the cheapest value on each line
    std::array<int32_t, 256> cost, next;
    for (int column = 0; column < bytes_per_line; ++column) {
        cost.fill(kUnreachable);
        cost[0] = 0;  // the all-zero line above the first
        int32_t cheapest = 0;
        for (int y = 0; y < lines; ++y) {
            const size_t unit = static_cast<size_t>(y) * per_line + 2 * column;
            const uint16_t left = choices[unit], right = choices[unit + 1];
            next.fill(kUnreachable);
            for (int fl = 0; fl < 16; ++fl) {
                if (!(left >> fl & 1)) continue;
                for (int fr = 0; fr < 16; ++fr) {
                    if (!(right >> fr & 1)) continue;
                    const int value = fl << 4 | fr;
                    const int32_t own = (fl == 0 ? 2 : 0) + (fr == 0 ? 2 : 0);
                    const bool keep = cost[value] <= cheapest + 1;
                    kept[y][value] = keep;
                    next[value] = own + (keep ? cost[value] : cheapest + 1);
                }
            }
            best[y] = 0;
            for (int value = 1; value < 256; ++value)
                if (next[value] < next[best[y]]) best[y] = static_cast<uint8_t>(value);
            cheapest = next[best[y]];
            cost = next;
        }
        uint8_t value = best[lines - 1];
        for (int y = lines - 1; y >= 0; --y) {
            flags[static_cast<size_t>(y) * bytes_per_line + column] = value;
            if (!kept[y][value]) value = y > 0 ? best[y - 1] : 0;
        }
    }
    return flags;
}

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> mag_encode(const IndexedImage& image, int x1, int y1, MagFlagSearch search) {
    const int width = image.width, height = image.height;
    if (width <= 0 || height <= 0 || width % 8 != 0 || x1 % 8 != 0 || x1 < 0 || y1 < 0 ||
        x1 + width > 65536 || y1 + height > 65536 ||
        image.pixels.size() != static_cast<size_t>(width) * height)
        return {};
    const int per_line = width / 4;
    const std::vector<uint16_t> units = picture_units(image);
    const std::vector<uint16_t> choices = flag_choices(units, per_line, height);
    const std::vector<uint8_t> flags =
        search == MagFlagSearch::smallest ? smallest_flags(choices, per_line, height) : first_match_flags(choices);

    // Flag A and flag B from the flag bytes XORed with those above; pixel data of flag-0 units.
    const size_t bytes_per_line = static_cast<size_t>(per_line / 2);
    std::vector<uint8_t> flag_a((flags.size() + 7) / 8), flag_b, pixels;
    for (size_t i = 0; i < flags.size(); ++i) {
        const uint8_t change = static_cast<uint8_t>(flags[i] ^ (i >= bytes_per_line ? flags[i - bytes_per_line] : 0));
        if (change == 0) continue;
        flag_a[i / 8] = static_cast<uint8_t>(flag_a[i / 8] | 0x80 >> (i % 8));
        flag_b.push_back(change);
    }
    for (size_t u = 0; u < units.size(); ++u)
        if ((flags[u / 2] >> (u % 2 ? 0 : 4) & 15) == 0) {
            pixels.push_back(static_cast<uint8_t>(units[u] >> 8));
            pixels.push_back(static_cast<uint8_t>(units[u]));
        }

    std::vector<uint8_t> out;
    const char* lead[] = {"MAKI02  ", "PC98", kUserName, "\x1a"};
    for (const char* part : lead) out.insert(out.end(), part, part + std::strlen(part));
    const size_t header = out.size();
    out.resize(header + 32, 0);
    put16(out, header + 4, static_cast<uint32_t>(x1));
    put16(out, header + 6, static_cast<uint32_t>(y1));
    put16(out, header + 8, static_cast<uint32_t>(x1 + width - 1));
    put16(out, header + 10, static_cast<uint32_t>(y1 + height - 1));
    const uint32_t flag_a_offset = 32 + 48;
    const uint32_t flag_b_offset = flag_a_offset + static_cast<uint32_t>(flag_a.size());
    const uint32_t pixel_offset = flag_b_offset + static_cast<uint32_t>(flag_b.size());
    put32(out, header + 12, flag_a_offset);
    put32(out, header + 16, flag_b_offset);
    put32(out, header + 20, static_cast<uint32_t>(flag_b.size()));
    put32(out, header + 24, pixel_offset);
    put32(out, header + 28, static_cast<uint32_t>(pixels.size()));
    for (int n = 0; n < 16; ++n) {
        const std::array<uint8_t, 3> rgb = n < static_cast<int>(image.colors.size()) ? image.colors[n]
                                                                                      : std::array<uint8_t, 3>{};
        out.insert(out.end(), {rgb[1], rgb[0], rgb[2]});
    }
    for (const std::vector<uint8_t>* part : {&flag_a, &flag_b, &pixels})
        out.insert(out.end(), part->begin(), part->end());
    return out;
}
