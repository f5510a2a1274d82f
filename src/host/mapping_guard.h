// Reading and writing a mapped device whose file another program may cut short: the
// access then faults (SIGBUS), and a guarded one is cut off there instead of ending the
// program.
#pragma once

#include <cstddef>
#include <type_traits>

// Runs body(context) with faults on the mapping [base, base + size) caught: false when an
// access there faulted, body being cut off at that access; true when body ran to its end.
// Faults anywhere else end the program as they would. The body must hold nothing that
// needs freeing across its accesses of the mapping (no allocation, no lock).
bool run_on_mapping(const void* base, size_t size, void (*body)(void*), void* context);

// The same for any callable.
template <typename Body>
bool run_on_mapping(const void* base, size_t size, Body&& body) {
    using Callable = std::remove_reference_t<Body>;
    return run_on_mapping(base, size, [](void* context) { (*static_cast<Callable*>(context))(); },
                          const_cast<void*>(static_cast<const void*>(&body)));
}
