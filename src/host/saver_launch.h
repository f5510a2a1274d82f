// Starting a saver program and waiting for it to end.
#pragma once

#include "base/status.h"

#include <string>
#include <vector>

// Starts the program with exactly the given arguments, never through a shell, with
// default signal handling (also for what the loader ignores: Ctrl+C, a closed pipe) and an
// empty signal mask, and waits for it to end. A name with a slash is a path; a bare name is
// looked for beside the running program, then on PATH. Fails when it cannot be started.
Status run_saver(const std::string& program, const std::string& first, const std::string& second);

// The path of a program of that name beside the running program, or "" when there is none there.
std::string program_beside_self(const std::string& name);

// This process's environment with PC98_SCREEN naming the device at `device_path`, for a
// program run on that device.
std::vector<std::string> environment_on_device(const std::string& device_path);
// The strings as exec and posix_spawn take them: pointers to each, then a null pointer.
std::vector<char*> exec_vector(std::vector<std::string>& strings);
