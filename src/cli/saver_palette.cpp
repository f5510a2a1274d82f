// The saver's palette file and the user's own file of its name.
#include "cli/saver_palette.h"

#include "host/exit_guard.h"
#include "host/palette_file.h"

#include <cstdio>
#include <string>

namespace {

// Whether the run writes the palette file for a saver, and so owns it for the saver's time:
// under -M and -E, also beside -R, the file goes after the saver.
bool for_the_saver(const Settings& settings) { return settings.mag_save != 0; }

}  // namespace

void saver_palette_begin(const Settings& settings, RunFile& file) {
    file.kept_path[0] = '\0';
    file.palette_file_off = 0;
    if (!for_the_saver(settings)) return;
    std::string kept;
    if (!set_aside_file(file.rgb_path, kept).ok()) {
        file.palette_file_off = 1;
        return;
    }
    std::snprintf(file.kept_path, sizeof file.kept_path, "%s", kept.c_str());  // always fits: see kKeptPathSize
    exit_guard_pending_file(file.rgb_path, file.kept_path);
}

void saver_palette_end(const Settings& settings, RunFile& file) {
    if (!for_the_saver(settings)) return;
    exit_guard_pending_file(nullptr, nullptr);
    if (!file.palette_file_off) give_name_back(file.rgb_path, file.kept_path);
    file.kept_path[0] = '\0';
    file.palette_file_off = 0;
}
