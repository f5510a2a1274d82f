// Option parser: one option argument at a time into the settings.
#include "cli/options.h"

#include "base/option_number.h"
#include "palette/presets.h"

#include <cstdint>
#include <cstring>

namespace {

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
        settings.fade_tone = read_option_number(rest, number) ? clamp_percent(number) : settings.tone;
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
            settings.preset_number = preset_for_option(rest);
        }
        break;
    case 'R':
        settings.write_palette_file = 1;
        break;
    case 'T':
        settings.text_off = 1;
        break;
    case 'V':
        settings.tone = read_option_number(rest, number) ? clamp_percent(number) : 100;
        break;
    default:
        break;
    }
}
