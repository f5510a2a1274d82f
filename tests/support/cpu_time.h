// The processor time a running process has used, for the benchmarks that measure whole
// programs as they run.
#pragma once

#include <sys/types.h>

#include <cstdint>

// The CPU time of all of a process's threads so far, in nanoseconds (from the scheduler).
uint64_t cpu_nanoseconds(pid_t pid);
