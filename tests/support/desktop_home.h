// A desktop of a test's own: the project installed into a temporary prefix, its file
// types installed into a temporary home by xdg-mime as a user installs them, and a cache
// of GdkPixbuf's loaders that names the machine's own and the installed module. The
// variables it gives make a program (a thumbnailer, an image viewer, Python's GdkPixbuf)
// use them and nothing of the user's.
#pragma once

#include "support/install_prefix.h"
#include "support/process.h"

#include <map>
#include <string>
#include <vector>

class DesktopHome {
public:
    // Installs; a step that fails fails the test.
    DesktopHome();
    DesktopHome(const DesktopHome&) = delete;
    DesktopHome& operator=(const DesktopHome&) = delete;

    // The variables for a program on this desktop: HOME and the XDG directories in the
    // home, the loaders' cache, no accessibility bus, settings in memory. In a sanitized
    // build they also preload the sanitizer's runtime, which the installed module needs in
    // a program built without it, and leave leaks in that program unreported.
    std::map<std::string, std::string> env() const;
    // Runs a program of the machine (a path) on this desktop.
    ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      std::map<std::string, std::string> more_env = {}) const;

    // The installed GdkPixbuf loader module.
    std::string module() const { return install.path(ZRVL_PIXBUF_LOADERS "/libpixbufloader-zrv.so"); }

    InstallPrefix install;
    TempDir home;
};

// Debian's python3, which has the GObject bindings (python3-gi), whatever else is on PATH.
inline constexpr const char* kSystemPython = "/usr/bin/python3";
