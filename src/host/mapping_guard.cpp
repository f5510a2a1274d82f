// Guarded accesses of a mapping: a SIGBUS handler that jumps back out of the access.
#include "host/mapping_guard.h"

#include <setjmp.h>
#include <signal.h>

namespace {

sigjmp_buf back;                           // where a fault inside the guard returns to
const char* volatile guarded = nullptr;    // the mapping guarded now, nullptr outside a guard
volatile size_t guarded_size = 0;
struct sigaction earlier {};               // what SIGBUS did before the guard's handler

// A fault on the guarded mapping jumps back; any other goes on as it would have.
void on_fault(int sig, siginfo_t* info, void*) {
    const char* at = static_cast<const char*>(info->si_addr);
    const char* base = guarded;
    if (base && at >= base && at < base + guarded_size) siglongjmp(back, 1);
    sigaction(sig, &earlier, nullptr);
    if (info->si_code <= 0) raise(sig);  // sent, not a fault: it would not come again by itself
    // A fault comes again on return, to the earlier handling.
}

// Installs the handler once.
void install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGBUS, &action, &earlier);
}

}  // namespace

bool run_on_mapping(const void* base, size_t size, void (*body)(void*), void* context) {
    install();
    if (sigsetjmp(back, 1) != 0) {
        guarded = nullptr;
        return false;
    }
    guarded_size = size;
    guarded = static_cast<const char*>(base);
    body(context);
    guarded = nullptr;
    return true;
}
