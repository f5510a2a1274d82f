// The savers' command line, area clipping and palette file.
#include "saver/saver_command.h"

#include "render/screen_image.h"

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

SaverCommand saver_command_or_exit(int argc, char** argv, const ToolUsage& tool) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) show_help(tool);
    if (argc == 2 && first == "--version") show_version(tool);
    if (first.size() > 1 && first[0] == '-' && first.compare(0, 2, "-s") != 0)
        usage_error(tool, "unknown option '" + first + "'");
    if (argc != 3) usage_error(tool, "takes two arguments, -sX1,Y1,X2,Y2 and NAME.MAG");
    int numbers[4];
    if (first.compare(0, 2, "-s") != 0 || !parse_area(first.data() + 2, first.data() + first.size(), numbers))
        usage_error(tool, "the area must be -sX1,Y1,X2,Y2, four whole numbers, not " + first);
    SaverCommand command;
    command.x1 = numbers[0];
    command.y1 = numbers[1];
    command.x2 = numbers[2];
    command.y2 = numbers[3];
    command.name = argv[2];
    if (command.name.empty() || command.name.back() == '/') usage_error(tool, "NAME.MAG needs a file name");
    return command;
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
    return read_palette_registers(s);
}
