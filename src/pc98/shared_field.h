// Reading a field of the shared device, which another program may change at any moment:
// one load, which the compiler may neither repeat nor split, so that a value checked
// once stays the value used.
#pragma once

template <typename T>
inline T read_once(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}
