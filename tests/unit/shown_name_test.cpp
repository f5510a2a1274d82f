// Names as every program's messages show them: host names in their own encoding, readable,
// and never a control character that could steer the terminal they land on.
#include "host/shown_name.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShownCase {
    const char* name;
    std::string bytes;
    std::string shown;
};

const ShownCase kShownCases[] = {
    {.name = "plain", .bytes = "PIC.ZRV", .shown = "PIC.ZRV"},
    {.name = "utf8_as_it_is", .bytes = "\xe7\xb5\xb5.ZRV", .shown = "\xe7\xb5\xb5.ZRV"},
    {.name = "code_page_932_converted", .bytes = "\x83\x41.ZRV", .shown = "\xe3\x82\xa2.ZRV"},
    {.name = "neither_keeps_its_bytes", .bytes = "\xff\xfe.ZRV", .shown = "\xff\xfe.ZRV"},
    {.name = "c0_controls", .bytes = "a\x1b[2J\x07\tb\n", .shown = "a?[2J??b?"},
    {.name = "delete", .bytes = "a\x7f" "b", .shown = "a?b"},
    {.name = "eight_bit_control_byte_in_neither", .bytes = "\xff\x9b" "31m", .shown = "\xff?31m"},
    {.name = "eight_bit_controls_in_utf8", .bytes = "b\xc2\x9b" "2J\xc2\x85", .shown = "b?2J?"},
    {.name = "utf8_above_the_controls_kept", .bytes = "\xc2\xa0\xc3\xa9", .shown = "\xc2\xa0\xc3\xa9"},
    {.name = "control_beside_code_page_932", .bytes = "\x83\x41\x1b[m", .shown = "\xe3\x82\xa2?[m"},
    {.name = "empty", .bytes = "", .shown = ""},
};

class ShownNames : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownNames, ReadableAndFreeOfControls) {
    const ShownCase& c = GetParam();
    EXPECT_EQ(shown_name(c.bytes), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Names, ShownNames, testing::ValuesIn(kShownCases), RowName());

const ShownCase kMachineCases[] = {
    {.name = "plain", .bytes = "PIC.ZRV", .shown = "PIC.ZRV"},
    {.name = "utf8_katakana", .bytes = "\xe3\x82\xa2.*", .shown = "\x83\x41.*"},
    {.name = "utf8_half_width_katakana", .bytes = "\xef\xbd\xb1", .shown = "\xb1"},
    {.name = "utf8_kanji", .bytes = "\xe7\xb5\xb5.P", .shown = "\x8a\x47.P"},
    {.name = "a_character_code_page_932_lacks", .bytes = "a\xc3\xa9" "b\xf0\x9f\x98\x80", .shown = "a?b?"},
    {.name = "code_page_932_as_it_is", .bytes = "\x83\x4a\x81\x5b\x83\x68.P", .shown = "\x83\x4a\x81\x5b\x83\x68.P"},
    {.name = "neither_keeps_its_bytes", .bytes = "\xff\xfe.ZRV", .shown = "\xff\xfe.ZRV"},
};

class MachineNames : public testing::TestWithParam<ShownCase> {};

TEST_P(MachineNames, AreCodePage932WhereTheyCanBe) {
    const ShownCase& c = GetParam();
    EXPECT_EQ(machine_name(c.bytes), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Names, MachineNames, testing::ValuesIn(kMachineCases), RowName());

}  // namespace
