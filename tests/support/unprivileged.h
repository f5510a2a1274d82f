// Root opens and writes anything, so a test whose point is a file's mode runs the code
// under test as user nobody when the tests run as root (as CI does).
#pragma once

#include <sys/types.h>

#include <string>

// The user and group the code under test runs as.
inline constexpr uid_t kUnprivilegedId = 65534;

// In a child process: gives up root for user nobody with no supplementary groups; does
// nothing for an ordinary user. False when root could not be given up.
bool become_unprivileged();

// The path under which user nobody can run a program of build/bin: the build's own path
// for an ordinary user; under root, a copy of build/bin's programs in a directory anyone
// may enter (made once a test run), since the build may lie below a directory that only
// root may enter (a clone in a private temporary directory, as CI makes).
std::string unprivileged_program_path(const std::string& path);
