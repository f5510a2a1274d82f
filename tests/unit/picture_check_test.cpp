// zrvpack's read-back check: files that read back, and files whose pictures come out
// wrong, lean on the screen or write beside themselves, the first picture at fault named.
#include "support/picture_bytes.h"
#include "support/row_name.h"
#include "zrv_encoder/picture_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// An 8 x 1 picture without palette at byte column x0, line y0, every pixel in one colour.
PackPicture strip(const std::string& name, int x0, int y0, int colour) {
    PackPicture p;
    p.name = name;
    p.kind = PackKind::zrv_nopal;
    p.image.width = 8;
    p.image.height = 1;
    p.image.pixels.assign(8, static_cast<uint8_t>(colour));
    p.image.colors.assign(16, {0, 0, 0});
    p.x0 = x0;
    p.y0 = y0;
    return p;
}

// The strip's four plane bytes in walk order.
std::string planes_of(int colour) {
    std::string bytes;
    for (int plane = 0; plane < 4; ++plane) bytes += (colour >> plane & 1) ? '\xFF' : '\x00';
    return bytes;
}

// A strip's zrv picture whose literals go on past its one column.
std::string running_over(int x0, int y0, int colour, const std::string& more) {
    return zrv_header(0, x0, y0, 1, 1) + zrv_literals(planes_of(colour) + more);
}

std::string failed(int picture, const std::string& name, const std::string& why) {
    return "read-back check failed for picture " + std::to_string(picture) + " (" + name + "): " + why;
}

struct CheckCase {
    std::string name;
    std::vector<PackPicture> pictures;
    std::string file;
    std::string error;  // empty when the file reads back
};

std::vector<CheckCase> check_cases() {
    std::string wrong_b = planes_of(10);
    wrong_b[2] = '\x0F';
    return {
        {.name = "pictures_that_read_back",
         .pictures = {strip("A", 0, 0, 5), strip("B", 1, 0, 10), strip("C", 79, 399, 15)},
         .file = tiny_zrv(0, 0, planes_of(5)) + tiny_zrv(1, 0, planes_of(10)) + tiny_zrv(79, 399, planes_of(15)),
         .error = ""},
        {.name = "a_stray_byte_seen_in_the_end",
         .pictures = {strip("A", 0, 0, 5)},
         .file = running_over(0, 0, 5, "\x12"),
         .error = failed(1, "A", "byte written outside the picture in plane 0 at offset 1")},
        {.name = "a_stray_byte_that_a_later_picture_draws_over",
         .pictures = {strip("A", 0, 0, 5), strip("B", 1, 0, 10)},
         .file = running_over(0, 0, 5, "\x12") + tiny_zrv(1, 0, planes_of(10)),
         .error = failed(1, "A", "byte written outside the picture in plane 0 at offset 1")},
        {.name = "a_stray_byte_in_off_screen_memory",
         .pictures = {strip("A", 79, 399, 5)},
         .file = running_over(79, 399, 5, "\x12"),
         .error = failed(1, "A", "byte written outside the picture in plane 0 at offset 32000")},
        {.name = "a_wrong_byte_inside",
         .pictures = {strip("A", 0, 0, 5), strip("B", 3, 2, 10)},
         .file = tiny_zrv(0, 0, planes_of(5)) + tiny_zrv(3, 2, wrong_b),
         .error = failed(2, "B", "wrong byte in plane 2 at offset 163")},
        {.name = "the_first_picture_at_fault_is_named",
         .pictures = {strip("A", 0, 0, 5), strip("B", 3, 2, 10)},
         .file = running_over(0, 0, 5, "\x12") + tiny_zrv(3, 2, wrong_b),
         .error = failed(1, "A", "byte written outside the picture in plane 0 at offset 1")},
        // plane 0 copied from plane 1 before plane 1 is written: right only on a screen that happens to fit
        {.name = "a_body_that_leans_on_the_screen",
         .pictures = {strip("A", 0, 0, 3)},
         .file = zrv_header(0, 0, 0, 1, 1) + "\x91" + zrv_literals(planes_of(3).substr(1)),
         .error = failed(1, "A", "wrong byte in plane 0 at offset 0")},
        {.name = "bytes_left_after_the_last_picture",
         .pictures = {strip("A", 0, 0, 5)},
         .file = tiny_zrv(0, 0, planes_of(5)) + std::string(2, '\0'),
         .error = "read-back check failed: 2 bytes left after the last picture"},
    };
}

// Test names carry the case; its bytes would say nothing.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class PictureCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(PictureCheck, ReadsBackOrNamesTheFirstDifference) {
    const CheckCase& c = GetParam();
    const std::vector<uint8_t> file(c.file.begin(), c.file.end());
    const Status checked = check_packed(file, c.pictures);
    EXPECT_EQ(checked.ok(), c.error.empty());
    EXPECT_EQ(checked.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Files, PictureCheck, testing::ValuesIn(check_cases()), RowName());

}  // namespace
