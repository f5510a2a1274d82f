// The project installed as a user installs it: cmake --install of the build into a
// temporary prefix, and the files found under a directory.
#pragma once

#include "support/process.h"

#include <string>
#include <vector>

// The programs the build makes and installs, pc98view among them when it is built.
std::vector<std::string> installed_programs();

class InstallPrefix {
public:
    // Installs the build into a fresh temporary prefix; a failed install fails the test.
    InstallPrefix();
    InstallPrefix(const InstallPrefix&) = delete;
    InstallPrefix& operator=(const InstallPrefix&) = delete;

    // prefix/relative
    std::string path(const std::string& relative) const { return dir.file(relative); }

    TempDir dir;
};

// The regular files and symbolic links under a directory, as sorted paths relative to it.
std::vector<std::string> files_under(const std::string& directory);
