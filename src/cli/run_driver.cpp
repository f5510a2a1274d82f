// The run driver: reads every option, then clears, shows the usage, or shows pictures
// file argument by file argument.
#include "cli/run_driver.h"

#include "base/texts.h"
#include "base/version.h"
#include "cli/graphics_open.h"
#include "cli/mag_save.h"
#include "cli/options.h"
#include "cli/run_end.h"
#include "cli/run_file.h"
#include "cli/saver_palette.h"
#include "host/console.h"
#include "host/device_file.h"
#include "host/dos_find.h"
#include "host/exit_guard.h"
#include "host/file_replace.h"
#include "host/input_file.h"
#include "host/palette_file.h"
#include "host/program_exit.h"
#include "load/graphics_screen.h"
#include "load/picture_loop.h"
#include "load/picture_walk.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What a picture run keeps from file to file.
struct Run {
    Settings settings;
    Picture picture;  // the last picture handled, for the MAG save and the closing fade
    RunFile file;     // the picture file being shown
    DosSearch search; // each directory read once for the whole run
    WrittenPaletteFile palette_file;  // the last palette file written, so the same one is not written again
};

// The run's palette file of the picture file being shown (-R, -M, -E); one that cannot
// be written is passed over without a word, the picture is still shown.
void write_palette_file(void* context, const Palette& palette) {
    Run& run = *static_cast<Run*>(context);
    if (!run.file.palette_file_off) (void)palette_file_update(palette, run.file.rgb_path, run.palette_file);
}

// The -I lines.
void print_info(void*, const char* text) { console_print(text); }

// The key wait after each picture of a .P file under -K.
int key_check(void*) { return wait_key_or_break(); }

// The per-image loop over one opened file: the file held whole, every picture shown, the
// message of a failed read before them, or after them when some bytes of a mapped file
// could not be read while it was shown.
void load_picture_file(Run& run, ScreenDevice& s, int fd) {
    walk_start(run.picture);  // so that the placement holds after a failed read too
    PictureInput input;
    switch (hold_input_file(fd, input)) {
    case kReadNoMemory: console_print_line(text_no_memory); return;
    case kReadError: console_print(text_read_error); return;
    case kReadDone: break;
    }
    const PictureHooks hooks{&run, write_palette_file, print_info, key_check};
    const LoadOutcome outcome = show_pictures(run.settings, run.file.is_p_file == 1, input, run.picture, s, hooks);
    if (release_input_file(input) == kReadError) console_print(text_read_error);
    if (outcome == kLoadBreak) break_run(run.settings, run.file, run.picture, s);
}

// One file argument: every matching .ZRV and .P file, in search order.
void handle_file_argument(Run& run, ScreenDevice& s, std::string path) {
    const Settings& settings = run.settings;
    // Without an extension, an argument stands for that name with any extension.
    if (dos_extension_part(path).empty()) path += ".*";
    std::vector<DosMatch> matches = dos_find_files(run.search, path);
    if (matches.empty()) {
        console_print_name(text_not_found_fmt, dos_upper(path).c_str());
        return;
    }
    const std::string directory = dos_directory_part(path);
    for (const DosMatch& match : matches) {
        if (!set_picture_kind(run.file, match.upper_name)) continue;
        console_print_name(text_found_fmt, match.upper_name.c_str());
        set_rgb_path(run.file, match.upper_name);
        const std::string file_path = directory + match.name;
        const int fd = open_input_file(file_path.c_str());
        if (fd < 0) {
            console_print_line(text_cannot_open);
            continue;
        }
        // The saver's palette file goes with the file's saver, also when a signal ends the run.
        saver_palette_begin(settings, run.file);
        if (settings.clear_screen) graphics_clear(s);
        load_picture_file(run, s, fd);
        int check = settings.wait_key ? wait_key_or_break() : poll_break();
        if (check == -1) break_run(settings, run.file, run.picture, s);
        if (settings.mag_save) run_mag_saver(settings, run.picture, run.file, file_path);
    }
}

}  // namespace

bool is_option(const char* argument) {
    if (argument[0] == '-') return true;
    if (argument[0] != '/') return false;
    // '/' leads options as on MS-DOS, and absolute paths on the host: an argument whose
    // first component, up to a second '/', is an existing directory is a path.
    const char* slash = std::strchr(argument + 1, '/');
    if (!slash) return true;
    struct stat st;
    return stat(std::string(argument, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

int next_file_argument(int argc, char** argv, int start) {
    for (int i = start < 1 ? 1 : start; i < argc; ++i)
        if (!is_option(argv[i])) return i;
    return 0;
}

void show_usage() {
    console_print(text_banner_title);
    console_printf(text_banner_version_fmt, ZRVL_VERSION);
    console_print(text_usage);
}

void run_main(int argc, char** argv) {
    static Run run;
    Settings& settings = run.settings;
    exit_guard_install();
    bool any_file = false;
    for (int i = 1; i < argc; ++i) {
        if (is_option(argv[i])) {
            parse_option(settings, argv[i]);
        } else {
            any_file = true;
        }
    }

    if (settings.clear_screen && !any_file) {
        graphics_clear(screen_device_or_exit());
        std::exit(0);
    }
    if (settings.show_help || !any_file) {
        console_attach_screen(screen_device_open_existing());  // the usage run never creates a device
        show_usage();
        std::exit(0);
    }

    ScreenDevice& s = screen_device_or_exit();
    console_attach_screen(&s);
    if (!graphics_open(s, settings.text_off)) {
        console_print_line(text_hires_refused);
        end_run(settings, run.picture, s, 1);
    }
    std::signal(SIGINT, SIG_IGN);
    console_begin_keys();
    // Palette files go to the current directory: what a run killed outright left there goes first.
    if (settings.write_palette_file) remove_stale_partial_files(".", kPaletteBytes);
    for (int i = next_file_argument(argc, argv, 1); i != 0; i = next_file_argument(argc, argv, i + 1))
        handle_file_argument(run, s, argv[i]);
    end_run(settings, run.picture, s, 0);
}
