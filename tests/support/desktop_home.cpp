#include "support/desktop_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The machine's own GdkPixbuf loaders.
std::vector<std::string> system_loaders() {
    std::vector<std::string> loaders;
    for (const auto& entry : std::filesystem::directory_iterator(ZRVL_PIXBUF_SYSTEM_LOADERS))
        if (entry.path().extension() == ".so") loaders.push_back(entry.path().string());
    return loaders;
}

}  // namespace

DesktopHome::DesktopHome() {
    const ProcessResult mime = run("/usr/bin/xdg-mime", {"install", "--mode", "user", "--novendor",
                                                         install.path("share/mime/packages/zrvl.xml")});
    EXPECT_EQ(mime.exit_code, 0) << mime.out << mime.err;
    std::vector<std::string> loaders = system_loaders();
    loaders.push_back(module());
    const ProcessResult cache = run(ZRVL_PIXBUF_QUERY_LOADERS, loaders);
    EXPECT_EQ(cache.exit_code, 0) << cache.err;
    EXPECT_NE(cache.out.find("libpixbufloader-zrv.so"), std::string::npos) << cache.out << cache.err;
    write_file(home.file("loaders.cache"), cache.out);
}

std::map<std::string, std::string> DesktopHome::env() const {
    std::map<std::string, std::string> env = {{"HOME", home.path},
                                              {"XDG_DATA_HOME", home.file(".local/share")},
                                              {"XDG_CONFIG_HOME", home.file(".config")},
                                              {"XDG_CACHE_HOME", home.file(".cache")},
                                              {"GDK_PIXBUF_MODULE_FILE", home.file("loaders.cache")},
                                              {"GSETTINGS_BACKEND", "memory"},
                                              {"NO_AT_BRIDGE", "1"}};
    if (*ZRVL_ASAN_RUNTIME) {
        env["LD_PRELOAD"] = ZRVL_ASAN_RUNTIME;
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
    }
    return env;
}

ProcessResult DesktopHome::run(const std::string& program, const std::vector<std::string>& args,
                               std::map<std::string, std::string> more_env) const {
    std::map<std::string, std::string> all = env();
    for (auto& [name, value] : more_env) all[name] = value;
    return run_process(program, args, {.env = all, .close_stdin = true, .time_limit = 120});
}
