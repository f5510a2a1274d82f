// GIMP palettes, swatches and presets: the palettes editors and zrvpack share.
#include "manifest/palette_files.h"

#include "input_file/input_file.h"
#include "palette/presets.h"
#include "render/screen_image.h"

#include <png.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <sstream>
#include <string_view>

namespace {

constexpr size_t kMaxPaletteText = 1 << 20;  // far beyond 16 lines of colour
constexpr const char* kGimpHeader = "GIMP Palette";

// The path without its ".png" ending, in any case.
std::string without_png(const std::string& png) {
    const size_t n = png.size();
    if (n >= 4 && png[n - 4] == '.' && (png[n - 3] | 0x20) == 'p' && (png[n - 2] | 0x20) == 'n' &&
        (png[n - 1] | 0x20) == 'g')
        return png.substr(0, n - 4);
    return png;
}

// One colour line "R G B name" of a GIMP palette; false when it is not one.
bool parse_colour_line(const std::string& line, Rgb& colour) {
    std::istringstream in(line);
    for (uint8_t& channel : colour) {
        int value = -1;
        if (!(in >> value) || value < 0 || value > 255) return false;
        channel = static_cast<uint8_t>(value);
    }
    return true;
}

// The register bytes of a palette file's colours; numbers it does not list are 0.
Palette registers_of(const ColourTarget& target) {
    Palette registers{};
    for (int n = 0; n < kPaletteEntries; ++n)
        for (int c = 0; c < 3 && target.present[n]; ++c) registers.rgb[3 * n + c] = register_value(target.rgb[n][c]);
    return registers;
}

// A palette file: a swatch PNG by its signature, else GIMP palette text.
Status read_palette_file(const std::string& path, ColourTarget& target, bool& is_swatch) {
    InputFd fd;
    if (Status opened = open_input_file(path, {}, fd); !opened.ok()) return opened;
    png_byte signature[8] = {};
    is_swatch = pread(fd.get(), signature, sizeof signature, 0) == sizeof signature && png_sig_cmp(signature, 0, 8) == 0;
    if (is_swatch) {
        PngColours png;
        if (Status read = read_png_colours(std::move(fd), png, kPaletteEntries, 1); !read.ok())
            return failed("not a swatch: " + read.error);
        return swatch_colours(png, target);
    }
    std::vector<uint8_t> bytes;
    if (Status read = read_whole_file(fd.get(), kMaxPaletteText, "too large for a GIMP palette", bytes); !read.ok())
        return read;
    return parse_gimp_palette(std::string(bytes.begin(), bytes.end()), target);
}

}  // namespace

std::string swatch_name(const std::string& png) { return without_png(png) + "-palette.png"; }

std::string gimp_palette_name(const std::string& png) { return without_png(png) + ".gpl"; }

std::string gimp_palette_text(const std::string& title, const std::vector<Rgb>& colours, const Palette& registers) {
    std::string text = std::string(kGimpHeader) + "\nName: " + title + "\nColumns: 16\n#\n";
    for (size_t n = 0; n < colours.size(); ++n) {
        char line[64];
        const uint8_t* bytes = registers.rgb + 3 * n;
        std::snprintf(line, sizeof line, "%3d %3d %3d\t%zu %02x%02x%02x\n", colours[n][0], colours[n][1], colours[n][2], n,
                      bytes[0], bytes[1], bytes[2]);
        text += line;
    }
    return text;
}

Status parse_gimp_palette(const std::string& text, ColourTarget& target) {
    target = ColourTarget{};
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line.rfind(kGimpHeader, 0) != 0) return failed("not a GIMP palette");
    int count = 0;
    for (int number = 2; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#' || line.rfind("Name:", 0) == 0 ||
            line.rfind("Columns:", 0) == 0)
            continue;
        Rgb colour{};
        if (!parse_colour_line(line, colour))
            return failed("line " + std::to_string(number) + " is not a colour (red, green and blue, 0 to 255)");
        if (count == kPaletteEntries) return failed("more than 16 colours");
        target.rgb[count] = colour, target.present[count] = true;
        ++count;
    }
    if (count == 0) return failed("no colours");
    return succeeded();
}

IndexedImage swatch_image(const std::vector<Rgb>& colours) {
    IndexedImage image;
    image.width = static_cast<int>(colours.size());
    image.height = 1;
    image.colors = colours;
    for (size_t n = 0; n < colours.size(); ++n) image.pixels.push_back(static_cast<uint8_t>(n));
    return image;
}

Status swatch_colours(const PngColours& png, ColourTarget& target) {
    target = ColourTarget{};
    if (png.height != 1 || png.width < 1 || png.width > kPaletteEntries)
        return failed("a swatch is one row of 1 to 16 pixels, not " + std::to_string(png.width) + " x " +
                      std::to_string(png.height));
    for (int n = 0; n < png.width; ++n) {
        const std::array<uint8_t, 4> colour = png.colour(static_cast<size_t>(n));
        if (colour[3] != 255) return failed("swatch pixel " + std::to_string(n) + " is not opaque");
        target.rgb[n] = {colour[0], colour[1], colour[2]}, target.present[n] = true;
    }
    return succeeded();
}

Status read_palette_choice(const std::string& value, PaletteChoice& choice) {
    choice = PaletteChoice{};
    choice.name = value;
    constexpr std::string_view kPreset = "preset:";
    if (value.rfind(kPreset, 0) == 0) {
        int number = -1;
        const char* digits = value.data() + kPreset.size();
        const auto [end, error] = std::from_chars(digits, value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size() || digits == end || number < 0 ||
            number >= kPresetCount)
            return failed("a preset is preset:0 to preset:6");
        choice.registers = preset_palettes[number];
        choice.target = target_of_colours(shown_colors(choice.registers));
        return succeeded();
    }
    bool is_swatch = false;
    if (Status read = read_palette_file(value, choice.target, is_swatch); !read.ok()) return read;
    if (is_swatch) choice.swatch = value;
    choice.registers = registers_of(choice.target);
    return succeeded();
}
