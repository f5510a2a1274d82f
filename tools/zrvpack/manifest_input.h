// zrvpack --manifest: the pictures a manifest lists, read from their PNGs.
#pragma once

#include "base/status.h"
#include "zrv_encoder/picture_pack.h"

#include <string>
#include <vector>

// Reads the manifest at `path` and each PNG it names (beside it) into pictures to pack,
// with the manifest's kinds, placements and palettes. `notes` says which pictures were
// marked as not carried whole by their PNG. Fails with the reason on any fault.
Status manifest_pictures(const std::string& path, std::vector<PackPicture>& pictures, std::vector<std::string>& notes);
