// The options in force for the whole run.
#pragma once

#include <cstdint>

inline constexpr int kSaverNameSize = 256;
inline constexpr int16_t kDefaultPreset = 2;  // the built-in palette without -Pn

struct Settings {
    int16_t preset_number = kDefaultPreset;    // -Pn: built-in palette for pictures without one
    int16_t palette_off = 0;                   // -P alone: -1, no palette reaches the registers
    char saver_name[kSaverNameSize] = "magdsave";  // -Es: the MAG saver program
    int16_t tone = 100;                        // -Vn: percentage every palette value is scaled by
    int16_t fade_tone = 100;                   // -K[n]: tone at which the closing fade stops
    uint8_t show_help = 0;                     // -?, -H
    uint8_t show_info = 0;                     // -I
    uint8_t clear_screen = 0;                  // -C
    uint8_t write_palette_file = 0;            // -R, -M, -E
    uint8_t mag_save = 0;                      // -M, -E
    uint8_t wait_key = 0;                      // -K[n]
    uint8_t text_off = 0;                      // -T
};
