// The MS-DOS style file search: a fuzzed pattern over a directory of awkward names. Every
// match is an ordinary file of that directory, named as on disk, upper-cased as MS-DOS
// shows it, and the matches come sorted; a second search of the run, answered from the
// directory's listing, finds the same.
#include "host/dos_find.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string directory;  // the search directory, with its trailing '/'

const char* const kNames[] = {"PIC.ZRV", "pic1.zrv", "Pic2.P", "a.b.c", "noext", "x.", "..dots", ".hidden",
                              "PIC.ZRVX", "long-name-of-a-picture.zrv", "\xe7\xb5\xb5.ZRV", "\x83t.P", "sp ace.p"};

// Removes the search directory at exit.
void remove_directory() {
    for (const char* name : kNames) unlink((directory + name).c_str());
    rmdir((directory + "sub.zrv").c_str());
    rmdir(directory.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char base[] = "/tmp/wildcard_fuzz_XXXXXX";
    if (!mkdtemp(base)) std::abort();
    directory = std::string(base) + "/";
    for (const char* name : kNames) close(open((directory + name).c_str(), O_CREAT | O_WRONLY, 0644));
    mkdir((directory + "sub.zrv").c_str(), 0755);  // a directory is never found
    atexit(remove_directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string pattern;
    for (size_t i = 0; i < size; ++i)
        if (data[i] != '/' && data[i] != 0) pattern += static_cast<char>(data[i]);  // stays in the directory
    DosSearch search;
    const std::vector<DosMatch> matches = dos_find_files(search, directory + pattern);
    const std::vector<DosMatch> again = dos_find_files(search, directory + pattern);
    if (again.size() != matches.size()) std::abort();
    for (size_t i = 0; i < again.size(); ++i)
        if (again[i].name != matches[i].name || again[i].upper_name != matches[i].upper_name) std::abort();
    for (size_t i = 0; i < matches.size(); ++i) {
        const DosMatch& m = matches[i];
        struct stat st;
        if (m.name.empty() || m.name[0] == '.' || stat((directory + m.name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            std::abort();
        if (m.upper_name != dos_upper(m.name)) std::abort();
        if (i > 0 && matches[i - 1].upper_name > m.upper_name) std::abort();
    }
    return 0;
}
