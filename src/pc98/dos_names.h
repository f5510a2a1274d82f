// MS-DOS file names as the machine's programs see them: directory and extension parts,
// upper case, and wildcard matching of 8.3-style names without the 8.3 cut.
//
// A name and its extension (from the last dot) are matched separately, case-insensitively;
// '?' matches one character, or nothing at the end of a part; '*' matches the rest of its part.
#pragma once

#include <string>
#include <string_view>

// The path's directory part with its trailing '/', empty if none.
std::string dos_directory_part(const std::string& path);
// The path's extension with its dot ("" if none); a dot inside the directory does not count.
std::string dos_extension_part(const std::string& path);
// Upper case as MS-DOS makes it: only a..z change, and in a name that is not UTF-8 (code
// page 932 bytes) never the second byte of a full-width character.
std::string dos_upper(const std::string& text);

// True when a file name matches the pattern's file part, both already in upper case.
bool dos_name_matches(std::string_view upper_pattern, std::string_view upper_name);
// The pattern's name part up to its first wildcard: every name it matches begins so.
std::string_view dos_literal_prefix(std::string_view file_pattern);
