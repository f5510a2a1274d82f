// The run driver: options first, then a clear-only, usage or picture run.
#pragma once

#include "base/load_state.h"

#include <cstdint>
#include <string>

// Runs the program on its command line; never returns.
[[noreturn]] void run_main(int argc, char** argv);

// The first index from start on (below argc) whose argument is not an option; 0 if none.
int next_file_argument(int argc, char** argv, int start);

// Whether an option argument: its first character is '-' or '/', but for a host absolute path.
bool is_option(const char* argument);

// Sets is_p_file from an extension, case ignored: true for ".ZRV" and ".P", false otherwise.
bool set_picture_kind(LoadState& state, const std::string& extension);

// The palette file of a found name: its upper-case base name with ".RGB", no directory.
void set_rgb_path(LoadState& state, const std::string& upper_name);

// Writes the banner and the usage text.
void show_usage();
