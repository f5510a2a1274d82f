// Which picture file a name is: .ZRV or .P by its extension, in any letter case.
#pragma once

#include <cstdint>
#include <string>

enum class PictureFileKind : int8_t { kNone, kZrv, kP };

// The kind of the file a name (or a path) names.
PictureFileKind picture_file_kind(const std::string& name);
