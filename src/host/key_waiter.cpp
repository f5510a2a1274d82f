// The waiting program named by the device, checked against the host's processes.
#include "host/key_waiter.h"

#include <signal.h>

#include <cerrno>

bool is_waiting_for_key(const ScreenDevice& s) {
    const uint32_t pid = s.key_waiter;
    return pid != 0 && pid <= 0x7FFFFFFF && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}
