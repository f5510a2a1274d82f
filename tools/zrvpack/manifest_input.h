// zrvpack --manifest: the pictures a manifest lists, each read from its PNG in turn and
// numbered by the colours of the palette the loader shows it in.
#pragma once

#include "base/status.h"
#include "encode/picture_pack.h"
#include "input_file/input_file.h"
#include "manifest/manifest.h"

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ManifestOptions {
    bool allow_outside = false;     // PNG paths may name files outside the manifest's directory
    bool palette_from_png = false;  // a PNG's colours that its picture's own palette lacks are taken into it
    bool nearest = false;           // a colour the palette lacks takes the nearest one's number
};

// A manifest being packed.
struct ManifestInput {
    std::string path;
    Manifest manifest;
    InputFd folder;                 // the manifest's directory, where its PNG paths start
    size_t first_tile = 0;          // the index of its first raw tile, or the count of pictures
    std::map<std::pair<dev_t, ino_t>, size_t> pngs;  // the PNG files read so far, and their pictures
};

// Reads and checks the manifest; fails with the reason (naming the manifest) on any fault.
Status manifest_open(const std::string& path, ManifestInput& input);

// The path of a file the manifest names (a picture's PNG or kept bytes), as it is read:
// from the manifest's folder unless absolute.
std::string manifest_file_path(const ManifestInput& input, const std::string& named);

// Reads picture i's PNG into a picture to pack, with the manifest's kind, placement and
// palette, each pixel numbered by its colour; or, for a picture whose own bytes the
// manifest keeps, those bytes into `kept` when it has no PNG or its PNG is unedited (an
// edit of one partly off the screen put into them). `notes` gets what was done that was not
// asked for by name (pixels moved, palette entries taken) and what the PNG does not
// carry. Fails with the reason, naming the PNG, on any fault.
Status manifest_picture(ManifestInput& input, size_t i, const ManifestOptions& options, PackPicture& picture,
                        std::optional<KeptPicture>& kept, std::vector<std::string>& notes);
