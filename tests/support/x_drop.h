// A file dropped on a window as a file manager drops it: the XDND protocol, spoken by a
// small source window of the test's own on the test's X server.
#pragma once

#include <string>

// Drops the file (an absolute path) on the window through XDND: enter, position, drop,
// the file's URI handed over as text/uri-list when the window asks for it. True when the
// window took the drop and said it was finished, within 5 s.
bool drop_file(const std::string& display, const std::string& window, const std::string& path);
