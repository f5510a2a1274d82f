// Picture files built byte by byte in tests: the two headers and small ZRV bodies.
#pragma once

#include <cstdint>
#include <string>

// The bytes of ZRV pair commands 3..7, first and second, as the format lists them:
// written out here once more, so that the decoder and the encoder are checked against
// the list and not against their own table.
inline constexpr uint8_t kPairBytes[5][2] = {{0x55, 0x00}, {0xAA, 0x00}, {0x55, 0xFF}, {0xAA, 0xFF}, {0xAA, 0x55}};

// A 16-bit little-endian field.
std::string le16(int value);

// A 20-byte zrv header with its palette flag and placement, followed by `palette` (the 48
// palette bytes of a flag-2 header, or nothing). Reserved bytes are filled with 'r'.
std::string zrv_header(int flag, int x0, int y0, int width, int height, const std::string& palette = "");

// A 32-byte beta header.
std::string beta_header(int x0, int y0, int width, int height);

// A ZRV body of literal runs (command 1) giving the bytes in walk order.
std::string zrv_literals(const std::string& walk);

// A one-column, one-line zrv picture at (x0, y0) whose four plane bytes are `planes`;
// with 48 palette bytes it carries them (palette flag 2), else it has no palette.
std::string tiny_zrv(int x0, int y0, const std::string& planes, const std::string& palette = "");

// `count` zrv pictures of 32,000 columns and no lines, each a body of long pair commands
// (511 pairs, 3 bytes) that puts the one byte a plane each of its columns takes, and a
// little more: a file that writes far more than its size.
std::string flat_zrv_pictures(int count);

// A 16-colour MAG file of one line of 8 pixels at (x1, y1), from 4 bytes of pixel data
// (2 pixels a byte, the left one high), in a grey palette (entry n is 17n in each of
// green, red and blue).
std::string tiny_mag(int x1, int y1, const std::string& pixels);
