// The savers' command line, area clipping and palette file.
#include "saver_command.h"

#include "common/screen_image.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// Parses "N,N,N,N" (plain signed decimals) into the four numbers.
bool parse_area(const char* text, const char* end, int (&numbers)[4]) {
    for (int i = 0; i < 4; ++i) {
        auto [stop, failure] = std::from_chars(text, end, numbers[i]);
        if (failure != std::errc{}) return false;
        text = stop;
        if (i < 3) {
            if (text == end || *text != ',') return false;
            ++text;
        }
    }
    return text == end;
}

}  // namespace

bool parse_saver_command(int argc, char** argv, SaverCommand& command) {
    if (argc != 3) return false;
    const std::string option = argv[1];
    if (option.size() < 3 || option.compare(0, 2, "-s") != 0) return false;
    int numbers[4];
    if (!parse_area(option.data() + 2, option.data() + option.size(), numbers)) return false;
    command.x1 = numbers[0];
    command.y1 = numbers[1];
    command.x2 = numbers[2];
    command.y2 = numbers[3];
    command.name = argv[2];
    // A name needs a file part.
    return !command.name.empty() && command.name.back() != '/';
}

bool clip_to_screen(SaverCommand& command) {
    command.x1 = std::max(command.x1, 0);
    command.y1 = std::max(command.y1, 0);
    command.x2 = std::min(command.x2, kScreenWidth - 1);
    command.y2 = std::min(command.y2, kScreenHeight - 1);
    return command.x1 <= command.x2 && command.y1 <= command.y2;
}

std::string replace_extension(const std::string& name, const std::string& extension) {
    const size_t file_part = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
    const size_t dot = name.rfind('.');
    const size_t base_end = dot != std::string::npos && dot >= file_part ? dot : name.size();
    return name.substr(0, base_end) + extension;
}

Palette saver_palette(const ScreenDevice& s, const std::string& name) {
    Palette palette;
    FILE* file = std::fopen(replace_extension(name, ".RGB").c_str(), "rb");
    if (file) {
        const size_t got = std::fread(palette.rgb, 1, sizeof palette.rgb, file);
        std::fclose(file);
        if (got == sizeof palette.rgb) return palette;
    }
    return screen_palette(s);
}
