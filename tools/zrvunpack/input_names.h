// zrvunpack's inputs as its arguments name them: names and MS-DOS wildcards found as zrvl
// finds its files (host/dos_find.h; a name without extension stands for all of them, only
// .ZRV, .P and .MAG files count), "IMAGE::PATTERN" for the files of a disk image
// (input_file/image_input.h), and "-" for standard input. File names are taken as UTF-8
// where they are, else as code page 932, as files copied from the machine's disks have them.
#pragma once

#include <string>
#include <vector>

// One input, or the refusal of an argument, in argument order.
struct InputName {
    std::string refusal;    // why the argument names no picture file; empty for an input
    std::string shown;      // the argument, or the path found, as messages show it: UTF-8,
                            // code page 932 converted (as found when it is neither)
    std::string shown_bytes;  // its own bytes where they are not UTF-8; else empty
    std::string path;       // what to open; "-" for standard input
    std::string file;       // its file name as UTF-8, as the manifest's "source" (as found when
                            // neither UTF-8 nor code page 932)
    std::string file_bytes; // the file name's own bytes where they are not UTF-8; else empty
    std::string name;       // NAME of its outputs: `file` without its extension, case kept, or
                            // with it where another input's NAME would be the same
    bool is_p_file = false; // a .P file, whose every picture is a stop of zrvl -K
    bool is_mag = false;    // a .MAG file, one picture of 16 colours
};

// Finds the inputs of the arguments, in order: each argument's matches sorted by their
// upper-case names, as zrvl shows them. An argument that matches nothing, and a file
// named with an extension other than .ZRV, .P or .MAG, is a refusal (files of other extensions
// that a wildcard or a name without extension finds are passed over, as zrvl passes them
// over). "-" is standard input, named `stdin_name` (its extension .P makes it a .P file).
// Inputs whose NAMEs would be the same (CARD.ZRV and CARD.P) keep their extensions in
// it, and all of them do with `keep_extension`.
std::vector<InputName> find_inputs(const std::vector<std::string>& arguments, const std::string& stdin_name,
                                   bool keep_extension);
