// pc98screen status: the device's display state for people, or as JSON for scripts.
#pragma once

#include "pc98/screen.h"

#include <string>

// One "key: value" a line.
std::string status_text(const ScreenDevice& s);

// One JSON document, schema "pc98screen-status" version 1 (pc98screen(1) gives it).
std::string status_json(const ScreenDevice& s);
