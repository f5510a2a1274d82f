// Colour numbers by colour: the target's numbers for each pixel's colour, ties settled
// by the PNG's index or the unpacked picture.
#include "png/colour_match.h"

#include <bit>
#include <cstdio>
#include <map>

namespace {

using NumberSet = uint16_t;  // bit n: colour number n

// "x,y" of pixel i.
std::string position(const PngColours& png, size_t i) {
    return std::to_string(i % static_cast<size_t>(png.width)) + "," + std::to_string(i / static_cast<size_t>(png.width));
}

}  // namespace

Status all_opaque(const PngColours& png) {
    const size_t count = static_cast<size_t>(png.width) * static_cast<size_t>(png.height);
    size_t clear = 0, first = 0;
    for (size_t i = 0; i < count; ++i)
        if (png.colour(i)[3] != 255 && clear++ == 0) first = i;
    if (clear == 0) return succeeded();
    return failed("PNG with transparent pixels (" + std::to_string(clear) + ", the first at " + position(png, first) +
                  " with alpha " + std::to_string(png.colour(first)[3]) + "); need opaque pixels");
}

namespace {

Rgb rgb_of(const std::array<uint8_t, 4>& colour) { return {colour[0], colour[1], colour[2]}; }

// The numbers that show the colour.
NumberSet numbers_showing(const ColourTarget& target, const Rgb& colour) {
    NumberSet set = 0;
    for (int n = 0; n < kPaletteEntries; ++n)
        if (target.present[n] && target.rgb[n] == colour) set = static_cast<NumberSet>(set | 1u << n);
    return set;
}

// The numbers that show the colour nearest to this one.
NumberSet numbers_nearest(const ColourTarget& target, const Rgb& colour) {
    int best = -1, best_distance = 0;
    for (int n = 0; n < kPaletteEntries; ++n) {
        if (!target.present[n]) continue;
        int distance = 0;
        for (int c = 0; c < 3; ++c) distance += (target.rgb[n][c] - colour[c]) * (target.rgb[n][c] - colour[c]);
        if (best < 0 || distance < best_distance) best = n, best_distance = distance;
    }
    return best < 0 ? 0 : numbers_showing(target, target.rgb[best]);
}

// True when the indexed PNG holds each number's colour at that number's entry.
bool keeps_entries(const PngColours& png, const ColourTarget& target, NumberSet set) {
    for (int n = 0; n < kPaletteEntries; ++n)
        if ((set >> n & 1) && (static_cast<size_t>(n) >= png.palette.size() || rgb_of(png.palette[n]) != target.rgb[n]))
            return false;
    return true;
}

// The one number of a set, or the one that settles the tie at pixel i.
uint8_t settle(const PngColours& png, const ColourTarget& target, const MatchRules& rules, NumberSet set, size_t i) {
    if (std::has_single_bit(set)) return static_cast<uint8_t>(std::countr_zero(set));
    if (png.indexed && png.pixels[i] < kPaletteEntries && (set >> png.pixels[i] & 1) && keeps_entries(png, target, set))
        return png.pixels[i];
    if (rules.original && i < rules.original->size()) {
        const uint8_t had = (*rules.original)[i];
        if (had < kPaletteEntries && (set >> had & 1)) return had;
    }
    return static_cast<uint8_t>(std::countr_zero(set));
}

}  // namespace

ColourTarget target_of_colours(const std::vector<Rgb>& colours) {
    ColourTarget target;
    for (size_t n = 0; n < colours.size() && n < kPaletteEntries; ++n) target.rgb[n] = colours[n], target.present[n] = true;
    return target;
}

Status match_colours(const PngColours& png, const ColourTarget& target, const MatchRules& rules, ColourMatch& match) {
    match = ColourMatch{};
    if (Status opaque = all_opaque(png); !opaque.ok()) return opaque;
    const size_t count = static_cast<size_t>(png.width) * static_cast<size_t>(png.height);
    match.numbers.resize(count);
    std::map<Rgb, NumberSet> sets;  // each colour's numbers, found once
    for (size_t i = 0; i < count; ++i) {
        const Rgb colour = rgb_of(png.colour(i));
        auto [found, added] = sets.try_emplace(colour, 0);
        if (added) found->second = numbers_showing(target, colour);
        NumberSet set = found->second;
        if (set == 0) {
            if (match.unmatched++ == 0) match.first_unmatched = i, match.first_colour = colour;
            if (!rules.nearest) continue;
            set = numbers_nearest(target, colour);
        }
        match.numbers[i] = settle(png, target, rules, set, i);
    }
    return succeeded();
}

Status number_by_appearance(const PngColours& png, IndexedImage& image, size_t& colour_count) {
    image = IndexedImage{};
    colour_count = 0;
    if (Status opaque = all_opaque(png); !opaque.ok()) return opaque;
    image.width = png.width, image.height = png.height;
    image.has_offset = png.has_offset, image.offset_x = png.offset_x, image.offset_y = png.offset_y;
    const size_t count = static_cast<size_t>(png.width) * static_cast<size_t>(png.height);
    uint8_t highest = 0;
    for (size_t i = 0; png.indexed && i < count; ++i) highest = png.pixels[i] > highest ? png.pixels[i] : highest;
    if (png.indexed && highest < kPaletteEntries) {
        image.own_indices = true;
        image.pixels = png.pixels;
        for (size_t n = 0; n < png.palette.size() && n < kPaletteEntries; ++n) image.colors.push_back(rgb_of(png.palette[n]));
        colour_count = image.colors.size();
        return succeeded();
    }
    std::map<Rgb, uint8_t> number_of;
    image.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const Rgb colour = rgb_of(png.colour(i));
        const auto [found, added] = number_of.try_emplace(colour, static_cast<uint8_t>(number_of.size() & 0xFF));
        if (added && number_of.size() <= kPaletteEntries) image.colors.push_back(colour);
        image.pixels[i] = found->second;
    }
    colour_count = number_of.size();
    if (colour_count > kPaletteEntries) image = IndexedImage{};
    return succeeded();
}

std::string too_many_colours(size_t colour_count) {
    return "PNG with " + std::to_string(colour_count) + " colours; at most 16";
}

std::string colour_text(const Rgb& colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour[0], colour[1], colour[2]);
    return text;
}
