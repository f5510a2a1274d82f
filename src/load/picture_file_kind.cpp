// Which picture file a name is.
#include "load/picture_file_kind.h"

#include "pc98/dos_names.h"

PictureFileKind picture_file_kind(const std::string& name) {
    const std::string extension = dos_upper(dos_extension_part(name));
    return extension == ".ZRV" ? PictureFileKind::kZrv : extension == ".P" ? PictureFileKind::kP : PictureFileKind::kNone;
}
