/*
 * Recognises MAG files by name and turns one into the same colour-number form a PNG is read into,
 * so that the matching and numbering code need not know the difference. The file is read whole
 * under a size limit, decoded, measured against the caller's limits and only then moved into the
 * result.
 */
#include "mag_input.h"

#include "input_file/input_file.h"
#include "mag_image/mag_image.h"
#include "pc98/dos_names.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace {

// The largest MAG file read: far beyond any 16-colour picture of 8,192 x 8,192 pixels.
constexpr size_t kMaxMagBytes = size_t{64} << 20;

}  // namespace

bool is_mag_input(const std::string& path) {
    std::string extension = dos_extension_part(path);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".MAG";
}

Status read_mag_colours(const std::string& path, PngColours& png, int max_width, int max_height) {
    InputFd fd;
    std::vector<uint8_t> bytes;
    Status read = open_input_file(path, {}, fd);
    if (read.ok()) read = read_whole_file(fd.get(), kMaxMagBytes, "larger than 64 MiB", bytes);
    IndexedImage image;
    if (read.ok()) read = mag_image(bytes.data(), bytes.size(), image);
    if (!read.ok()) return read;
    // The size is known only after decoding. On this or an earlier failure png is left as it was.
    if (image.width > max_width || image.height > max_height)
        return failed(std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels: larger than " +
                      std::to_string(max_width) + " x " + std::to_string(max_height));
    png = PngColours{};
    png.width = image.width;
    png.height = image.height;
    png.has_offset = true;
    png.offset_x = image.offset_x;
    png.offset_y = image.offset_y;
    png.indexed = true;
    // Alpha 255 makes each colour opaque, so a MAG needs no opacity check.
    for (const auto& rgb : image.colors) png.palette.push_back({rgb[0], rgb[1], rgb[2], 255});
    png.pixels = std::move(image.pixels);
    return succeeded();
}
