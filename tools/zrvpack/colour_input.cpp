// Colour numbers for zrvpack's inputs, and the words that go with a refusal.
#include "colour_input.h"

#include "manifest/palette_files.h"

#include <unistd.h>

#include <algorithm>

namespace {

// "x,y" of pixel i.
std::string position(const PngColours& png, size_t i) {
    const size_t width = static_cast<size_t>(png.width);
    return std::to_string(i % width) + "," + std::to_string(i / width);
}

// "1 pixel", "2 pixels".
std::string pixels(size_t count) { return std::to_string(count) + (count == 1 ? " pixel" : " pixels"); }

}  // namespace

Status match_onto(const PngColours& png, const ColourTarget& target, const MatchRules& rules,
                  const MatchContext& context, IndexedImage& image, size_t& off_palette) {
    ColourMatch match;
    if (Status matched = match_colours(png, target, rules, match); !matched.ok()) return matched;
    off_palette = match.unmatched;
    if (match.unmatched > 0 && !rules.nearest) {
        const std::string mend = context.swatch.empty()
                                     ? "; pack with --remap=nearest to take the nearest colours"
                                     : "; map them onto its colours with convert " + shell_word(context.png) +
                                           " +dither -remap " + shell_word(context.swatch) + " " +
                                           shell_word(context.png) + ", or pack with --remap=nearest";
        return failed(unmatched_text(png, match) + " not in " + context.palette + mend + context.more_hint);
    }
    image = IndexedImage{};
    image.width = png.width, image.height = png.height;
    image.has_offset = png.has_offset, image.offset_x = png.offset_x, image.offset_y = png.offset_y;
    image.pixels = std::move(match.numbers);
    image.colors.assign(target.rgb.begin(), target.rgb.end());
    return succeeded();
}

std::string unmatched_text(const PngColours& png, const ColourMatch& match) {
    return pixels(match.unmatched) + " of colours (the first at " + position(png, match.first_unmatched) + ": " +
           colour_text(match.first_colour) + ")";
}

std::string moved_note(size_t moved) {
    return pixels(moved) + " of colours not in the palette moved to the nearest colour in it";
}

std::string too_many_colours_hint(const std::string& png, size_t colour_count) {
    const std::string swatch = swatch_name(png);
    if (access(swatch.c_str(), F_OK) == 0)
        return too_many_colours(colour_count) + " (map them onto its picture's colours without dithering: convert " +
               shell_word(png) + " +dither -remap " + shell_word(swatch) + " " + shell_word(png) + ")";
    const std::string fewer = png.size() > 4 ? png.substr(0, png.size() - 4) + "-16.png" : png + "-16.png";
    return too_many_colours(colour_count) + " (reduce them without dithering: convert " + shell_word(png) +
           " +dither -colors 16 " + shell_word(fewer) + "; or give the palette to match with --palette=FILE)";
}

Status opaque_input(const PngColours& png, const std::string& name) {
    const Status opaque = all_opaque(png);
    if (opaque.ok()) return opaque;
    const std::string flat = name.size() > 4 ? name.substr(0, name.size() - 4) + "-opaque.png" : name + "-opaque.png";
    return failed(opaque.error + " (lay them over black: convert " + shell_word(name) +
                  " -background black -alpha remove -alpha off " + shell_word(flat) + ")");
}

std::string shell_word(const std::string& name) {
    // A name that starts with '-' would be read as an option, quoted or not.
    const std::string word = !name.empty() && name[0] == '-' ? "./" + name : name;
    const bool safe = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-' || c == '/' || c == '+' || c == ',' || c == ':' || c == '=' || c == '@';
    });
    if (safe) return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
