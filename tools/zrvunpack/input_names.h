// zrvunpack's inputs as its arguments name them: names and MS-DOS wildcards found as zrvl
// finds its files (host/dos_find.h; a name without extension stands for all of them, only
// .ZRV and .P files count), "IMAGE::PATTERN" for the files of a disk image
// (input_file/image_input.h), and "-" for standard input.
#pragma once

#include <string>
#include <vector>

// One input, or the refusal of an argument, in argument order.
struct InputName {
    std::string refusal;    // why the argument names no picture file; empty for an input
    std::string shown;      // the argument, or the path found, as messages show it
    std::string path;       // what to open; "-" for standard input
    std::string file;       // its file name, as the manifest's "source"
    std::string name;       // NAME of its outputs: the file name without its extension, case kept
    bool is_p_file = false; // a .P file, whose every picture is a stop of zrvl -K
};

// Finds the inputs of the arguments, in order: each argument's matches sorted by their
// upper-case names, as zrvl shows them. An argument that matches nothing, and a file
// named with an extension other than .ZRV or .P, is a refusal (files of other extensions
// that a wildcard or a name without extension finds are passed over, as zrvl passes them
// over). "-" is standard input, named `stdin_name` (its extension .P makes it a .P file).
std::vector<InputName> find_inputs(const std::vector<std::string>& arguments, const std::string& stdin_name);
