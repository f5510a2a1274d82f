// pc98disk get: the files copied out of the image into one directory, their directories
// kept. Every name is checked before it is used: one that is empty, "." or "..", holds a
// '/', a '\' or a control character, or is not code page 932 is refused, so nothing is
// written outside the directory; each directory on the way is opened without following
// links, and each file is written whole beside its name and renamed over it.
#pragma once

#include "disk_image/disk_files.h"

#include <functional>
#include <string>
#include <vector>

// Reports one file that was not written: what (its path as shown) and why.
using Complaint = std::function<void(const std::string& what, const std::string& why)>;

// Writes the files under `dir`, which is made when missing; false when any was not written.
bool extract_files(const std::vector<ImageFile>& files, const std::string& dir, const Complaint& complain);
