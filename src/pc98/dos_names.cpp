// MS-DOS file names: parts, upper case and wildcard matching.
#include "pc98/dos_names.h"

#include "pc98/shift_jis.h"

#include <cstdint>
#include <utility>

namespace {

// ASCII upper case of one character.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Matches one part (name or extension), both in upper case, as MS-DOS does: '?' is any one
// character or nothing past the part's end, '*' takes the rest of the part and ends the
// pattern part.
bool match_part(std::string_view pattern, std::string_view part) {
    size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '*') return true;
        if (i >= part.size()) {
            if (pattern[i] != '?') return false;
        } else if (pattern[i] != '?' && pattern[i] != part[i]) {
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

}  // namespace

std::string dos_directory_part(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string dos_extension_part(const std::string& path) {
    size_t start = dos_directory_part(path).size();
    size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < start ? std::string() : path.substr(dot);
}

// A name that is not UTF-8 is taken as code page 932, as names from the machine are: the
// second byte of a full-width character is no letter, and keeps its value.
std::string dos_upper(const std::string& text) {
    std::string out = text;
    const bool shift_jis = !is_utf8(text.data(), text.size());
    for (size_t i = 0; i < out.size(); ++i) {
        if (shift_jis && is_shift_jis_lead(static_cast<uint8_t>(out[i])) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        out[i] = upper(out[i]);
    }
    return out;
}

bool dos_name_matches(std::string_view upper_pattern, std::string_view upper_name) {
    auto [pattern_name, pattern_ext] = split_name(upper_pattern);
    auto [name, ext] = split_name(upper_name);
    return match_part(pattern_name, name) && match_part(pattern_ext, ext);
}

std::string_view dos_literal_prefix(std::string_view file_pattern) {
    const std::string_view name_part = split_name(file_pattern).first;
    return name_part.substr(0, name_part.find_first_of("*?"));
}
