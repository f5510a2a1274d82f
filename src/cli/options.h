// Option parser: one option argument at a time into the settings.
#pragma once

#include "base/settings.h"

// Takes one option argument (first character '-' or '/') into the settings.
void parse_option(Settings& settings, const char* argument);
