// MAG save: the saver on the area of the last picture, then the palette file removed.
#include "cli/mag_save.h"

#include "cli/saver_palette.h"
#include "host/console.h"
#include "host/saver_launch.h"
#include "mag/mag_command.h"

#include <cstdio>

void run_mag_saver(const Settings& settings, const Picture& picture, RunFile& file, const std::string& path) {
    if (settings.saver_name[0] != '\0') {
        // The saver shares standard output; what was written so far comes first. It gets
        // the terminal in its normal modes, so that Ctrl+C stops it as any program. A saver
        // that cannot be started is passed over.
        std::fflush(nullptr);
        console_pause_keys();
        (void)run_saver(settings.saver_name, mag_area_option(picture), mag_file_name(path));
        console_resume_keys();
    }
    saver_palette_end(settings, file);
}
