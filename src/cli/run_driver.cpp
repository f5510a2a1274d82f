// The run driver: reads every option, then clears, shows the usage, or shows pictures
// file argument by file argument.
#include "cli/run_driver.h"

#include "base/texts.h"
#include "base/version.h"
#include "cli/options.h"
#include "cli/run_end.h"
#include "load/picture_loop.h"
#include "mag/mag_saver.h"
#include "pc98/console.h"
#include "pc98/device_file.h"
#include "pc98/dos_find.h"
#include "pc98/exit_guard.h"
#include "pc98/graphics.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One file argument: every matching .ZRV and .P file, in search order.
void handle_file_argument(const Settings& settings, LoadState& state, ScreenDevice& s, DosSearch& search,
                          std::string path) {
    // Without an extension, an argument stands for that name with any extension.
    if (dos_extension_part(path).empty()) path += ".*";
    std::vector<DosMatch> matches = dos_find_files(search, path);
    if (matches.empty()) {
        console_print_name(text_not_found_fmt, dos_upper(path).c_str());
        return;
    }
    const std::string directory = dos_directory_part(path);
    for (const DosMatch& match : matches) {
        if (!set_picture_kind(state, dos_extension_part(match.upper_name))) continue;
        console_print_name(text_found_fmt, match.upper_name.c_str());
        set_rgb_path(state, match.upper_name);
        // The saver's palette file goes with the run, also when a signal ends it.
        if (settings.mag_save) exit_guard_pending_file(state.rgb_path);
        const std::string file_path = directory + match.name;
        FILE* file = std::fopen(file_path.c_str(), "rb");
        if (!file) {
            console_print_line(text_cannot_open);
            continue;
        }
        if (settings.clear_screen) graphics_clear(s);
        if (load_picture_file(settings, state, s, file, wait_key_or_break) == -1) break_run(settings, state, s);
        int check = settings.wait_key ? wait_key_or_break() : poll_break();
        if (check == -1) break_run(settings, state, s);
        if (settings.mag_save) {
            run_mag_saver(settings, state, file_path);
            exit_guard_pending_file(nullptr);
        }
    }
}

// The screen device, or its message on standard error and exit code 2.
ScreenDevice& open_screen() {
    char message[4608];
    ScreenDevice* s = screen_device_open(message, sizeof message);
    if (!s) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message);
        std::exit(2);
    }
    return *s;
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

bool set_picture_kind(LoadState& state, const std::string& extension) {
    const std::string upper = dos_upper(extension);
    if (upper == ".ZRV") {
        state.is_p_file = 0;
    } else if (upper == ".P") {
        state.is_p_file = 1;
    } else {
        return false;
    }
    return true;
}

void set_rgb_path(LoadState& state, const std::string& upper_name) {
    std::string base = upper_name.substr(0, upper_name.size() - dos_extension_part(upper_name).size());
    std::snprintf(state.rgb_path, sizeof state.rgb_path, "%s.RGB", base.c_str());
}

void show_usage() {
    console_print(text_banner_title);
    console_printf(text_banner_version_fmt, ZRVL_VERSION);
    console_print(text_usage);
}

void run_main(int argc, char** argv) {
    static Settings settings;
    static LoadState state;
    static DosSearch search;  // each directory read once for the whole run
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
        graphics_clear(open_screen());
        std::exit(0);
    }
    if (settings.show_help || !any_file) {
        console_attach_screen(screen_device_open_existing());  // the usage run never creates a device
        show_usage();
        std::exit(0);
    }

    ScreenDevice& s = open_screen();
    console_attach_screen(&s);
    if (!graphics_open(s, settings.text_off)) {
        console_print_line(text_hires_refused);
        end_run(settings, state, s, 1);
    }
    std::signal(SIGINT, SIG_IGN);
    console_begin_keys();
    for (int i = next_file_argument(argc, argv, 1); i != 0; i = next_file_argument(argc, argv, i + 1))
        handle_file_argument(settings, state, s, search, argv[i]);
    end_run(settings, state, s, 0);
}
