#include "support/unprivileged.h"

#include "support/process.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The programs of build/bin that tests run, copied once into a directory anyone may
// enter; removed when the test run ends.
const std::string& shared_bin_dir() {
    static const std::string dir = [] {
        std::string name = (fs::temp_directory_path() / "zrvl-bin-XXXXXX").string();
        if (!mkdtemp(name.data())) return std::string();
        chmod(name.c_str(), 0755);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(ZRVL_BIN_DIR, ec)) {
            const std::string file = entry.path().filename().string();
            // The test and benchmark executables are large and never run as nobody.
            if (file.find("_tests") != std::string::npos || file.find("_bench") != std::string::npos) continue;
            fs::copy_file(entry.path(), fs::path(name) / file, ec);
            chmod((fs::path(name) / file).c_str(), 0755);
        }
        static const std::string removed = name;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(removed, ignored);
        });
        return name;
    }();
    return dir;
}

}  // namespace

bool become_unprivileged() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 && setuid(kUnprivilegedId) == 0;
}

std::string unprivileged_program_path(const std::string& path) {
    const std::string bin = std::string(ZRVL_BIN_DIR) + "/";
    if (geteuid() != 0 || path.compare(0, bin.size(), bin) != 0) return path;
    return shared_bin_dir() + "/" + path.substr(bin.size());
}
