// zrvpack --manifest: the pictures a manifest lists, read from their PNGs.
#pragma once

#include "zrvpack/picture_pack.h"

#include <string>
#include <vector>

// Reads the manifest at `path` and each PNG it names (beside it) into pictures to pack,
// with the manifest's kinds, placements and palettes. `notes` says which pictures were
// marked as not carried whole by their PNG. False with the reason on any fault.
bool manifest_pictures(const std::string& path, std::vector<PackPicture>& pictures, std::vector<std::string>& notes,
                       std::string& error);
