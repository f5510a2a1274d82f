#include "support/unprivileged.h"

#include <grp.h>
#include <unistd.h>

bool become_unprivileged() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 && setuid(kUnprivilegedId) == 0;
}
