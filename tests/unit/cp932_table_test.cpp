// The text layer's code page 932 table against the C library's converter, code by code:
// a cell shows the character iconv makes of its one or two bytes, else U+FFFD.
#include "render/text_cells.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>

namespace {

// The character iconv makes of a cell's code, as the text layer asked it before it had a table.
char32_t iconv_character(iconv_t cd, uint16_t code) {
    char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    char* in = code > 0xFF ? bytes : bytes + 1;
    size_t in_left = code > 0xFF ? 2 : 1;
    unsigned char out[8];
    char* dst = reinterpret_cast<char*>(out);
    size_t out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1) || in_left != 0 || out_left != 4)
        return U'\uFFFD';
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(Cp932Table, GivesEveryCellCodeTheCharacterIconvMakesOfIt) {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int differing = 0;
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        TextCell cell{};
        cell.code = static_cast<uint16_t>(code);
        const char32_t expected = iconv_character(cd, cell.code);
        if (cell_character(cell) != expected && ++differing <= 10)
            ADD_FAILURE() << std::hex << "code " << code << ": " << static_cast<uint32_t>(cell_character(cell))
                          << " where iconv gives " << static_cast<uint32_t>(expected);
    }
    iconv_close(cd);
    EXPECT_EQ(differing, 0);
}

}  // namespace
