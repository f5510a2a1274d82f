// ZRV column run-length bodies (base/picture_format.h): the plane walk and its shortest
// command stream.
#pragma once

#include <cstdint>
#include <vector>

// The plane bytes of the area (x0, width in byte columns; y0, height in lines) of
// planes stored 80 bytes a line, in walk order: width * 4 * height bytes.
std::vector<uint8_t> zrv_walk_bytes(const uint8_t* const planes[4], int x0, int y0, int width, int height);

// Appends a command byte and its count bytes, in the shortest form for a count of 1..511.
void zrv_put_command(std::vector<uint8_t>& out, uint8_t command, int count);

// The shortest command stream that decodes to walk_bytes (a whole number of columns of
// the given height) using only commands whose output does not depend on what the
// screen held before: copies read only planes this picture has already written in the
// column, and no command runs past the picture's last byte.
std::vector<uint8_t> zrv_encode_body(const std::vector<uint8_t>& walk_bytes, int height);
