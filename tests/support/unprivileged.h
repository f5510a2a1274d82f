// Root opens and writes anything, so a test whose point is a file's mode runs the code
// under test as user nobody when the tests run as root (as CI does).
#pragma once

#include <sys/types.h>

// The user and group the code under test runs as.
inline constexpr uid_t kUnprivilegedId = 65534;

// In a child process: gives up root for user nobody with no supplementary groups; does
// nothing for an ordinary user. False when root could not be given up.
bool become_unprivileged();
