// The kind and palette file of the picture file a run shows.
#include "cli/run_file.h"

#include "pc98/dos_names.h"

#include <cstdio>

bool set_picture_kind(RunFile& file, const std::string& extension) {
    const std::string upper = dos_upper(extension);
    if (upper == ".ZRV") {
        file.is_p_file = 0;
    } else if (upper == ".P") {
        file.is_p_file = 1;
    } else {
        return false;
    }
    return true;
}

void set_rgb_path(RunFile& file, const std::string& upper_name) {
    std::string base = upper_name.substr(0, upper_name.size() - dos_extension_part(upper_name).size());
    std::snprintf(file.rgb_path, sizeof file.rgb_path, "%s.RGB", base.c_str());
}
