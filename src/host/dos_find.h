// MS-DOS style directory search on the host.
//
// A pattern is a directory part (up to the last '/') and a file part, which matches host
// names as pc98/dos_names.h describes. Only ordinary files are found: no directories, no
// names starting with a dot, no special files. Matches come sorted by their upper-case names.
//
// Within one run each directory is read once (a DosSearch keeps what was read, by the
// directory's device and inode, however the path spells it) and later searches in it are
// answered from that listing; every match is checked on disk at its search, so a file
// gone since the read is never found, and a directory that cannot be read finds nothing,
// read before or not. A pattern with wildcards reads the directory again once it has
// changed since. A name without wildcards that is a file as spelled is that file alone,
// found without reading the directory, so it costs the same in a directory of any size;
// otherwise the listing gives the files of that name in any letter case, so a file made
// since under that very name is found, one made since under another letter case is not.
#pragma once

#include "pc98/dos_names.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct DosMatch {
    std::string name;        // the host's name of the file, as it is on disk
    std::string upper_name;  // the same name in upper case, as MS-DOS shows it
};

// One directory as it was read: its change stamps then, and its names.
struct DosListing {
    int64_t modified_ns = 0;        // the directory's modification time when read
    int64_t changed_ns = 0;         // its status change time when read
    bool settled = false;           // read after its last change, so a later one shows in the stamps
    std::vector<DosMatch> entries;  // names not starting with a dot, sorted like matches
};

// The directories one run has read, by device and inode.
struct DosSearch {
    std::map<std::pair<uint64_t, uint64_t>, DosListing> listings;
};

// Finds the files that match the pattern, in the order described above.
std::vector<DosMatch> dos_find_files(DosSearch& search, const std::string& pattern);
