// MS-DOS style wildcard search over a host directory: one pass, one stat per match, one sort.
#include "pc98/dos_find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

namespace {

// ASCII upper case of one character.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Matches one part (name or extension) as MS-DOS does: '?' is any one character or nothing
// past the part's end, '*' takes the rest of the part and ends the pattern part.
bool match_part(std::string_view pattern, std::string_view part) {
    size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '*') return true;
        if (i >= part.size()) {
            if (pattern[i] != '?') return false;
        } else if (pattern[i] != '?' && upper(pattern[i]) != upper(part[i])) {
            return false;
        }
    }
    return part.size() <= i;
}

// Splits a file name at its last dot into name and extension (without the dot).
std::pair<std::string_view, std::string_view> split_name(std::string_view file) {
    size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) return {file, {}};
    return {file.substr(0, dot), file.substr(dot + 1)};
}

// True when a host file name matches the pattern's file part.
bool match_file(std::string_view pattern, std::string_view file) {
    auto [pattern_name, pattern_ext] = split_name(pattern);
    auto [name, ext] = split_name(file);
    return match_part(pattern_name, name) && match_part(pattern_ext, ext);
}

}  // namespace

std::vector<DosMatch> dos_find_files(const std::string& pattern) {
    std::vector<DosMatch> matches;
    std::string directory = dos_directory_part(pattern);
    std::string_view file_pattern = std::string_view(pattern).substr(directory.size());
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return matches;
    int dir_fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.empty() || name[0] == '.' || !match_file(file_pattern, name)) continue;
        struct stat st;
        if (fstatat(dir_fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        matches.push_back({std::string(name), dos_upper(std::string(name))});
    }
    closedir(dir);
    std::sort(matches.begin(), matches.end(), [](const DosMatch& a, const DosMatch& b) {
        return a.upper_name != b.upper_name ? a.upper_name < b.upper_name : a.name < b.name;
    });
    return matches;
}

std::string dos_directory_part(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string dos_extension_part(const std::string& path) {
    size_t start = dos_directory_part(path).size();
    size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < start ? std::string() : path.substr(dot);
}

std::string dos_upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = upper(c);
    return out;
}
