// Inputs inside PC-98 disk images: an argument "IMAGE::PATTERN" names the files of the
// disk image IMAGE that PATTERN matches (disk_image/disk_files.h: "[N:][DIR/]NAME", MS-DOS
// wildcards), read straight from the image as if they had been copied out. The tools that
// read picture files take them through this one resolver.
#pragma once

#include "input_file/input_file.h"

#include <string>
#include <vector>

// True when the argument names files inside a disk image: it holds "::" and no host file
// has that whole name.
bool names_image_files(const std::string& argument);

// One file of an image that an argument names.
struct ImageInput {
    std::string shown;  // "IMAGE::PATH", the path in UTF-8, as messages show it
    std::string path;   // what load_input and read_input take: the file alone, exactly
    std::string file;   // its file name in UTF-8, without directories
};

// The files that "IMAGE::PATTERN" names, in the image's listing order. Fails with the
// reason when the image is refused or nothing matches.
Status find_image_inputs(const std::string& argument, std::vector<ImageInput>& inputs);

// Reads a file whole for the loader (load_input_file): a host path, or "IMAGE::PATTERN" that
// names one file of the image (an ImageInput's path always does).
Status load_input(const std::string& path, LoadedFile& file);
// Reads it whole into bytes, refusing more than `limit` with `too_large` (read_whole_file).
Status read_input(const std::string& path, size_t limit, const char* too_large, std::vector<uint8_t>& bytes);
