// zrvunpack --info: what each file holds, picture by picture, as the loader's walk finds
// it, without writing a picture: as aligned lines for people, or as one JSON document
// for scripts. Names are UTF-8, code page 932 converted (its bytes then in "name_bytes",
// as hex digits). The document's schema (its "version" rises with any change that is not
// an addition):
//
//   { "schema": "zrvunpack-info", "version": 1, "preset": 2,
//     "files": [ { "name": "MIXED.P", "type": "P", "bytes": 43690, "sha256": "9f86...",
//                  "pictures": [ { "index": 0, "kind": "zrv", "x": 0, "y": 0,
//                                  "width": 640, "height": 400, "offset": 0, "bytes": 25881,
//                                  "sha256": "e3b0...",
//                                  "palette": { "shown": "own", "own": ["000002", ...] },
//                                  "screen_dependent": false, "writes_outside": false,
//                                  "outside_screen": false, "complete": true,
//                                  "stray_bytes_before": 0 }, ... ],
//                  "stray_bytes_after": 0 },
//                { "name": "gone.P", "error": "No such file or directory" } ] }
// A MAG file is "type": "MAG" with one picture of "kind": "mag", its whole file, in its
// own palette (8-bit red, green, blue).
#pragma once

#include "picture_unpack.h"

#include "mag/mag_decoder.h"

#include <cstdint>
#include <string>
#include <vector>

struct FileInfo {
    std::string name;        // as messages show it, UTF-8 where it can be
    std::string name_bytes;  // its own bytes where they are not UTF-8; else empty
    std::string error;  // why it was not read; empty when it was
    bool is_p_file = false;
    int64_t bytes = 0;
    std::string sha256;                     // of the whole file, hex digits
    std::vector<UnpackedPicture> pictures;  // without their images
    std::vector<std::string> picture_sha256;  // of each picture's bytes (offset, bytes)
    bool is_mag = false;                    // a MAG file: its one picture in `mag`, not `pictures`
    MagPicture mag{};
    int32_t stray_after = 0;                // bytes the walk skipped after the last picture
};

// The pictures of the loaded file, as the walk finds them.
FileInfo file_info(const std::string& name, bool is_p_file, const PictureInput& file, size_t size,
                   int16_t preset_number);

// The MAG file's picture, or the reader's reason in `error`.
FileInfo mag_file_info(const std::string& name, const uint8_t* bytes, size_t size);

// The JSON document of the files, in the schema above; `preset` is the run's.
std::string info_json(const std::vector<FileInfo>& files, int16_t preset);

// One line a picture of the files read, UTF-8, in columns under a heading line.
std::vector<std::string> info_lines(const std::vector<FileInfo>& files);
