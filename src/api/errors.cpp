// The words of the library's error codes, and its version.
#include "zrvl/zrvl.h"

#include "base/version.h"

const char* zrvl_strerror(zrvl_error err) {
    switch (err) {
    case ZRVL_OK: return "success";
    case ZRVL_END: return "no further picture or step";
    case ZRVL_EINVAL: return "invalid argument";
    case ZRVL_ENOMEM: return "out of memory";
    case ZRVL_ETOOBIG: return "more bytes than the loader can hold";
    case ZRVL_ENOFILE: return "no file is open";
    case ZRVL_ENOPICTURE: return "no picture has been drawn yet";
    case ZRVL_EOPTION: return "no option of that name";
    case ZRVL_EVALUE: return "option value out of range";
    case ZRVL_EBUFSIZE: return "buffer too small";
    case ZRVL_EPADDING: return "borrowed bytes are not followed by their zeroed padding";
    case ZRVL_EPLACEMENT: return "picture placement outside the screen or against the tile rule";
    case ZRVL_ENOFONT: return "no glyphs for the text layer";
    case ZRVL_EFONT: return "no glyphs in the glyph text";
    }
    return "unknown error";
}

const char* zrvl_version(void) { return ZRVL_VERSION; }
