// ZRV column run-length bodies: the plane walk and its shortest command stream.
//
// The walk visits a picture's plane bytes column by column: for each byte column, planes
// 0..3, each plane's bytes from the top line down. A body is a sequence of commands, one
// command byte each (high nibble the command, low nibble a short count), then the count
// bytes and operands:
//   count  nibble 1..15 (1 byte) | nibble 0, byte 2..255 (2 bytes) | nibble 0, 1, b = 256 + b (3 bytes)
//   0 n v   v, n times               1 n b..  n literal bytes
//   3..7 n  n pairs: 55 00, AA 00, 55 FF, AA FF, AA 55
//   8 / B   plane 0's byte at the same place, as is / complemented
//   9 / C   plane 1's byte at the same place, as is / complemented
//   A / D   the previous plane's byte at the same place, as is / complemented
//   F       FF down to the bottom of the current plane's column (count ignored)
// Runs carry on across plane and column ends, as the walk does.
#pragma once

#include <cstdint>
#include <vector>

// The plane bytes of the area (x0, width in byte columns; y0, height in lines) of
// planes stored 80 bytes a line, in walk order: width * 4 * height bytes.
std::vector<uint8_t> zrv_walk_bytes(const uint8_t* const planes[4], int x0, int y0, int width, int height);

// The shortest command stream that decodes to walk_bytes (a whole number of columns of
// the given height) using only commands whose output does not depend on what the
// screen held before: copies read only planes this picture has already written in the
// column, and no command runs past the picture's last byte.
std::vector<uint8_t> zrv_encode_body(const std::vector<uint8_t>& walk_bytes, int height);
