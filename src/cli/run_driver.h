// The run driver: options first, then a clear-only, usage or picture run.
#pragma once

// Runs the program on its command line; never returns.
[[noreturn]] void run_main(int argc, char** argv);

// The first index from start on (below argc) whose argument is not an option; 0 if none.
int next_file_argument(int argc, char** argv, int start);

// Whether an option argument: its first character is '-' or '/', but for a host absolute path.
bool is_option(const char* argument);

// Writes the banner and the usage text.
void show_usage();
