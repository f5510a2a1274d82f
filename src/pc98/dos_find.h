// MS-DOS style directory search on the host.
//
// A pattern is a directory part (up to the last '/') and a file part. The file part
// matches a host name as MS-DOS matches 8.3 names, without the 8.3 cut: name and
// extension (from the last dot) are matched separately, case-insensitively; '?' matches
// one character, or nothing at the end of a part; '*' matches the rest of its part.
// Only ordinary files are found: no directories, no names starting with a dot, no
// special files. Matches come sorted by their upper-case names.
#pragma once

#include <string>
#include <vector>

struct DosMatch {
    std::string name;        // the host's name of the file, as it is on disk
    std::string upper_name;  // the same name in upper case, as MS-DOS shows it
};

// Finds the files that match the pattern, in the order described above.
std::vector<DosMatch> dos_find_files(const std::string& pattern);

// The pattern's directory part with its trailing '/', empty if none.
std::string dos_directory_part(const std::string& path);
// The pattern's extension with its dot ("" if none); a dot inside the directory does not count.
std::string dos_extension_part(const std::string& path);
// ASCII upper case (only a..z change).
std::string dos_upper(const std::string& text);
