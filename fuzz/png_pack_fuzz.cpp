// The PNG reader and the packer: a fuzzed PNG read as zrvpack reads it, placed at its
// oFFs offset as `--at png` places it, packed in one or two kinds, and the packed file
// read back by the loader's own walk, which must give the picture exactly.
//
// Input: byte 0 picks the kinds (low two bits the first picture's, the next two the
// second's, bit 4 a second picture); the rest is the PNG file.
#include "png/png_io.h"
#include "zrv_encoder/picture_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr PackKind kKinds[4] = {PackKind::zrv, PackKind::zrv_nopal, PackKind::beta, PackKind::raw};

// The in-memory file the PNG reader opens by name.
int png_file = -1;
std::string png_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    png_file = memfd_create("fuzz.png", 0);
    if (png_file < 0) std::abort();
    png_path = "/proc/self/fd/" + std::to_string(png_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (ftruncate(png_file, 0) != 0 || pwrite(png_file, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1))
        std::abort();

    PackPicture picture;
    picture.name = "fuzz.png";
    if (!read_png_16(png_path, picture.image).ok()) return 0;
    // The placement as zrvpack takes it from the PNG's oFFs chunk.
    const int64_t x = picture.image.offset_x, y = picture.image.offset_y;
    std::vector<PackPicture> pictures;
    for (int n = 0; n < ((data[0] & 16) ? 2 : 1); ++n) {
        PackPicture p = picture;
        p.kind = kKinds[(data[0] >> (2 * n)) & 3];
        if (p.kind != PackKind::raw && x % 8 != 0) return 0;
        p.x0 = x / 8;
        p.y0 = y;
        pictures.push_back(std::move(p));
    }
    if (!plan_pictures(pictures).ok()) return 0;
    const std::vector<uint8_t> file = pack_pictures(pictures);
    if (const Status checked = check_packed(file, pictures); !checked.ok()) {
        std::fprintf(stderr, "packed file does not read back: %s\n", checked.error.c_str());
        std::abort();
    }
    return 0;
}
