// The kind and palette file of the picture file a run shows.
#include "cli/run_file.h"

#include "load/picture_file_kind.h"
#include "pc98/dos_names.h"

#include <cstdio>

bool set_picture_kind(RunFile& file, const std::string& name) {
    const PictureFileKind kind = picture_file_kind(name);
    file.is_p_file = kind == PictureFileKind::kP;
    return kind != PictureFileKind::kNone;
}

void set_rgb_path(RunFile& file, const std::string& upper_name) {
    std::string base = upper_name.substr(0, upper_name.size() - dos_extension_part(upper_name).size());
    std::snprintf(file.rgb_path, sizeof file.rgb_path, "%s.RGB", base.c_str());
}
