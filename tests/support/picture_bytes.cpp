#include "support/picture_bytes.h"

std::string le16(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)}; }

std::string zrv_header(int flag, int x0, int y0, int width, int height, const std::string& palette) {
    return "zrv" + std::string(3, 'r') + le16(flag) + le16(x0) + le16(y0) + le16(width) + le16(height) +
           std::string(4, 'r') + palette;
}

std::string beta_header(int x0, int y0, int width, int height) {
    return "beta" + le16(x0) + le16(y0) + le16(width) + le16(height) + std::string(20, 'r');
}

std::string zrv_literals(const std::string& walk) {
    std::string body;
    for (size_t i = 0; i < walk.size(); i += 15) {
        std::string part = walk.substr(i, 15);
        body += static_cast<char>(0x10 | part.size());
        body += part;
    }
    return body;
}

std::string tiny_zrv(int x0, int y0, const std::string& planes, const std::string& palette) {
    return zrv_header(palette.empty() ? 0 : 2, x0, y0, 1, 1, palette) + zrv_literals(planes);
}

std::string flat_zrv_pictures(int count) {
    constexpr int kColumns = 32000, kPairPut = 2 * 511;
    std::string body;
    for (int put = 0; put < kColumns * 4; put += kPairPut) body += "\x30\x01\xff";
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += zrv_header(0, 0, 0, kColumns, 0) + body;
    return bytes;
}

std::string tiny_mag(int x1, int y1, const std::string& pixels) {
    const auto le32 = [](int value) { return le16(value & 0xFFFF) + le16(value >> 16); };
    std::string palette;
    for (int n = 0; n < 16; ++n) palette += std::string(3, static_cast<char>(n * 17));
    // header block, palette (80 bytes), one flag A byte, no flag B, 4 bytes of pixel data
    return std::string("MAKI02  PC98tests             \x1a") + std::string(4, '\0') + le16(x1) + le16(y1) +
           le16(x1 + 7) + le16(y1) + le32(80) + le32(81) + le32(0) + le32(81) + le32(4) + palette + std::string(1, '\0') +
           pixels;
}
