#include "support/install_prefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

std::vector<std::string> installed_programs() {
    std::vector<std::string> programs = {"magdsave", "pc98disk",     "pc98screen", "pngdsave", "zrvl",
                                         "zrvpack",  "zrvpack-draw", "zrvthumb",   "zrvunpack"};
    if (ZRVL_WITH_VIEWER) programs.push_back("pc98view");
    std::sort(programs.begin(), programs.end());
    return programs;
}

InstallPrefix::InstallPrefix() {
    const ProcessResult r = run_process(ZRVL_CMAKE, {"--install", ZRVL_BUILD_DIR, "--prefix", dir.path});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

std::vector<std::string> files_under(const std::string& directory) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        if (!entry.is_directory() || entry.is_symlink())
            files.push_back(entry.path().lexically_relative(directory).string());  // a link as itself
    std::sort(files.begin(), files.end());
    return files;
}
