// MS-DOS style wildcard search over host directories, each read once a run.
#include "host/dos_find.h"

#include "pc98/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace {

// Orders matches by upper-case name, then by host name.
bool match_before(const DosMatch& a, const DosMatch& b) {
    return a.upper_name != b.upper_name ? a.upper_name < b.upper_name : a.name < b.name;
}

// Orders a match and an upper-case key by upper-case name alone.
struct UpperNameLess {
    bool operator()(const DosMatch& a, const std::string& key) const { return a.upper_name < key; }
    bool operator()(const std::string& key, const DosMatch& a) const { return key < a.upper_name; }
};

// A file time in nanoseconds.
int64_t stamp_ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// The coarsest step a file system may have cut a time to: 2 s for whole seconds (FAT
// keeps even seconds), otherwise the largest power of ten of nanoseconds that divides it.
int64_t stamp_step_ns(const timespec& t) {
    if (t.tv_nsec == 0) return 2'000'000'000;
    int64_t step = 1;
    while (t.tv_nsec % (step * 10) == 0) step *= 10;
    return step;
}

// True when the file at the path is an ordinary file now (links followed).
bool is_ordinary_file(const std::string& path, struct stat& st) {
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the open directory's names into the listing, with its status from before the
// read: a later change shows as other times, unless it falls into the same step of the
// file times' clock as the last change before the read (then the listing is not settled).
// False when it cannot be read.
bool read_listing(DIR* dir, struct stat& dir_st, DosListing& listing) {
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);  // the clock that file times are taken from
    if (fstat(dirfd(dir), &dir_st) != 0) return false;
    listing.entries.clear();
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        std::string upper_name = dos_upper(name);
        listing.entries.push_back({std::move(name), std::move(upper_name)});
    }
    std::sort(listing.entries.begin(), listing.entries.end(), match_before);
    listing.modified_ns = stamp_ns(dir_st.st_mtim);
    listing.changed_ns = stamp_ns(dir_st.st_ctim);
    const int64_t step = std::max(stamp_step_ns(dir_st.st_mtim), stamp_step_ns(dir_st.st_ctim));
    listing.settled = std::max(listing.modified_ns, listing.changed_ns) + step <= stamp_ns(now);
    return true;
}

// True when the listing may answer a wildcard search: read after the directory's last change.
bool is_current(const DosListing& listing, const struct stat& dir_st) {
    return listing.settled && listing.modified_ns == stamp_ns(dir_st.st_mtim) &&
           listing.changed_ns == stamp_ns(dir_st.st_ctim);
}

// The listed names that match a pattern with wildcards and are ordinary files now. Only
// names that begin with the pattern's name part up to its first wildcard can match.
std::vector<DosMatch> wildcard_matches(const std::string& directory, const DosListing& listing,
                                       std::string_view file_pattern) {
    const std::string prefix = dos_upper(std::string(dos_literal_prefix(file_pattern)));
    const std::string upper_pattern = dos_upper(std::string(file_pattern));
    std::vector<DosMatch> matches;
    struct stat st;
    for (auto it = std::lower_bound(listing.entries.begin(), listing.entries.end(), prefix, UpperNameLess());
         it != listing.entries.end() && it->upper_name.starts_with(prefix); ++it) {
        if (dos_name_matches(upper_pattern, it->upper_name) && is_ordinary_file(directory + it->name, st))
            matches.push_back(*it);
    }
    return matches;
}

// The listed files that match a pattern without wildcards but for case, each an ordinary file now.
std::vector<DosMatch> name_matches(const std::string& directory, const DosListing& listing,
                                   std::string_view file_pattern) {
    const std::string key = dos_upper(std::string(file_pattern));
    // An empty extension is written with or without the dot: "PIC." finds PIC, "PIC" finds "PIC.".
    std::vector<std::string> keys{key};
    if (!key.empty() && key.back() == '.') keys.push_back(key.substr(0, key.size() - 1));
    if (key.find('.') == std::string::npos) keys.push_back(key + '.');

    std::vector<DosMatch> matches;
    struct stat st;
    for (const std::string& k : keys) {
        auto [first, last] = std::equal_range(listing.entries.begin(), listing.entries.end(), k, UpperNameLess());
        for (auto it = first; it != last; ++it)
            if (dos_name_matches(key, it->upper_name) && is_ordinary_file(directory + it->name, st))
                matches.push_back(*it);
    }
    std::sort(matches.begin(), matches.end(), match_before);
    return matches;
}

}  // namespace

std::vector<DosMatch> dos_find_files(DosSearch& search, const std::string& pattern) {
    const std::string directory = dos_directory_part(pattern);
    const std::string_view file_pattern = std::string_view(pattern).substr(directory.size());
    const char* const dir_path = directory.empty() ? "." : directory.c_str();
    // A directory that cannot be read finds nothing, listed before or not.
    struct stat dir_st;
    if (stat(dir_path, &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) return {};
    if (faccessat(AT_FDCWD, dir_path, R_OK, AT_EACCESS) != 0) return {};
    const bool wildcard = file_pattern.find_first_of("*?") != std::string_view::npos;
    if (!wildcard) {
        // A name that is a file as spelled is that file: no listing is needed to find it.
        const std::string spelled(file_pattern);
        struct stat st;
        if (!spelled.empty() && spelled[0] != '.' && is_ordinary_file(directory + spelled, st))
            return {{spelled, dos_upper(spelled)}};
    }
    auto it = search.listings.find({dir_st.st_dev, dir_st.st_ino});
    if (it == search.listings.end() || (wildcard && !is_current(it->second, dir_st))) {
        DIR* dir = opendir(dir_path);
        if (!dir) return {};
        DosListing listing;
        const bool read = read_listing(dir, dir_st, listing);  // dir_st now that of the directory read
        closedir(dir);
        if (!read) return {};
        it = search.listings.insert_or_assign({dir_st.st_dev, dir_st.st_ino}, std::move(listing)).first;
    }
    return wildcard ? wildcard_matches(directory, it->second, file_pattern)
                    : name_matches(directory, it->second, file_pattern);
}
