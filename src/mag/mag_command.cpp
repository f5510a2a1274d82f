// The MAG saver's two arguments.
#include "mag/mag_command.h"

#include "pc98/dos_names.h"

#include <cstdio>

MagArea mag_area(const Picture& p) {
    return {static_cast<int16_t>(p.x0 * 8), p.y0, static_cast<int16_t>((p.x0 + p.width) * 8 - 1),
            static_cast<int16_t>(p.y0 + p.height - 1)};
}

std::string mag_area_option(const Picture& picture) {
    const MagArea a = mag_area(picture);
    char option[32];
    std::snprintf(option, sizeof option, "-s%d,%d,%d,%d", a.left, a.top, a.right, a.bottom);
    return option;
}

std::string mag_file_name(const std::string& path) {
    std::string name = path.substr(dos_directory_part(path).size());
    name.resize(name.size() - dos_extension_part(name).size());
    return dos_upper(name) + ".MAG";
}
