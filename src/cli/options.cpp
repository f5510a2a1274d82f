// Option parser: one option argument at a time into the settings.
#include "cli/options.h"

#include "palette/presets.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

// Reads a number as "%d" does (white space, sign, digits), saturated to the 16-bit range.
// False when no digit can be read.
bool read_number(const char* text, int16_t& number) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    int32_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > 32768) magnitude = 32768;
    }
    int32_t value = negative ? -magnitude : magnitude;
    number = static_cast<int16_t>(value > INT16_MAX ? INT16_MAX : value);
    return true;
}

// The number held to 0..100.
int16_t clamp_percent(int16_t n) { return n > 100 ? 100 : n < 0 ? 0 : n; }

}  // namespace

void parse_option(Settings& settings, const char* argument) {
    char letter = argument[1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const char* rest = letter ? argument + 2 : argument + 1;
    int16_t number = 0;

    switch (letter) {
    case '?':
    case 'H':
        settings.show_help = 1;
        break;
    case 'C':
        settings.clear_screen = 1;
        break;
    case 'E':
        settings.write_palette_file = 1;
        settings.mag_save = 1;
        std::strncpy(settings.saver_name, rest, kSaverNameSize - 1);
        settings.saver_name[kSaverNameSize - 1] = '\0';
        break;
    case 'I':
        settings.show_info = 1;
        break;
    case 'K':
        settings.wait_key = 1;
        settings.fade_tone = read_number(rest, number) ? clamp_percent(number) : settings.tone;
        break;
    case 'M':
        settings.write_palette_file = 1;
        settings.mag_save = 1;
        break;
    case 'P':
        if (std::strlen(argument) <= 2) {
            settings.palette_off = -1;
        } else {
            settings.palette_off = 0;
            // No number, 7 or more, or a negative number: the default preset.
            bool usable = read_number(rest, number) && number >= 0 && number < kPresetCount;
            settings.preset_number = usable ? number : kDefaultPreset;
        }
        break;
    case 'R':
        settings.write_palette_file = 1;
        break;
    case 'T':
        settings.text_off = 1;
        break;
    case 'V':
        settings.tone = read_number(rest, number) ? clamp_percent(number) : 100;
        break;
    default:
        break;
    }
}
