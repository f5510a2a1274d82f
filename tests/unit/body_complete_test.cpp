// Whether the data held each picture whole: complete files, bodies and headers cut short.
#include "decode/decoders.h"
#include "load/buffer_block.h"
#include "load/picture_walk.h"
#include "support/picture_bytes.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct CompletenessCase {
    const char* name;
    std::string file;
    std::vector<bool> complete;  // for each picture the walk finds, in order
};

const std::string kTile(14 * 128 * 4, '\x5A');

const CompletenessCase kCases[] = {
    {.name = "whole zrv", .file = tiny_zrv(0, 0, "\x11\x22\x33\x44"), .complete = {true}},
    {.name = "zrv ending between commands", .file = zrv_header(0, 0, 0, 1, 1) + "\x12\x11\x22", .complete = {false}},
    {.name = "zrv command cut off", .file = zrv_header(0, 0, 0, 1, 1) + "\x14\x11", .complete = {false}},
    {.name = "zrv header cut off", .file = std::string("zrv\0\0\0\2\0", 8), .complete = {false}},
    {.name = "zrv of width zero without body", .file = zrv_header(0, 0, 0, 0, 400), .complete = {true}},
    {.name = "whole beta", .file = beta_header(2, 3, 1, 1) + "\x01\x02\x03\x04", .complete = {true}},
    {.name = "beta cut in its last column", .file = beta_header(2, 3, 1, 1) + "\x01\x02\x03", .complete = {false}},
    {.name = "two tiles the second short", .file = kTile + kTile.substr(1), .complete = {true, false}},
    {.name = "empty file makes one empty tile", .file = "", .complete = {false}},
    {.name = "stray bytes after the last picture", .file = tiny_zrv(0, 0, "abcd") + "xyz", .complete = {true}},
    {.name = "second zrv cut off", .file = tiny_zrv(0, 0, "abcd") + zrv_header(0, 1, 0, 1, 2) + "\x18" "abcd",
     .complete = {true, false}},
};

class BodyComplete : public testing::TestWithParam<CompletenessCase> {};

TEST_P(BodyComplete, TellsWholePicturesFromCutOnes) {
    const CompletenessCase& c = GetParam();
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    PictureInput input;
    Picture picture;
    PictureWalk walk = walk_start(picture);
    ASSERT_TRUE(copy_into_buffer(input, reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size()));
    std::vector<bool> complete;
    while (walk_next_picture(walk, input, picture, 2)) complete.push_back(walk_draw_picture(input, picture, *s).complete);
    release_buffer(input);
    EXPECT_EQ(complete, c.complete);
}

INSTANTIATE_TEST_SUITE_P(Pictures, BodyComplete, testing::ValuesIn(kCases), RowName());

}  // namespace
