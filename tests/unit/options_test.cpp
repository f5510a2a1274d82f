// The option parser: each option's effect, its number rules and command-line order.
#include "cli/options.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Settings parse_all(const std::vector<std::string>& args) {
    Settings settings;
    for (const auto& a : args) parse_option(settings, a.c_str());
    return settings;
}

bool is_default(const Settings& s) {
    Settings d;
    return s.preset_number == d.preset_number && s.palette_off == d.palette_off &&
           std::string(s.saver_name) == d.saver_name && s.tone == d.tone && s.fade_tone == d.fade_tone &&
           s.show_help == 0 && s.show_info == 0 && s.clear_screen == 0 && s.write_palette_file == 0 &&
           s.mag_save == 0 && s.wait_key == 0 && s.text_off == 0;
}

struct NumberCase {
    const char* name;
    std::vector<std::string> args;
    int tone, fade_tone, preset_number, palette_off;
};

class OptionNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(OptionNumbers, GiveTheToneFadeAndPreset) {
    const NumberCase& c = GetParam();
    Settings s = parse_all(c.args);
    EXPECT_EQ(s.tone, c.tone);
    EXPECT_EQ(s.fade_tone, c.fade_tone);
    EXPECT_EQ(s.preset_number, c.preset_number);
    EXPECT_EQ(s.palette_off, c.palette_off);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionNumbers, testing::Values(
    NumberCase{.name = "no options", .args = {}, .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "V30", .args = {"-V30"}, .tone = 30, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "slash V30", .args = {"/V30"},
               .tone = 30, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "lower v30", .args = {"-v30"},
               .tone = 30, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "slash lower v30", .args = {"/v30"},
               .tone = 30, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "V without a number", .args = {"-V"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "V above 100", .args = {"-V150"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "V below 0", .args = {"-V-20"},
               .tone = 0, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "V number then letters", .args = {"-V50x"},
               .tone = 50, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "V space then number", .args = {"-V 40"},
               .tone = 40, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "V plus sign", .args = {"-V+60"},
               .tone = 60, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    // saturates to 32767, then above 100
    NumberCase{.name = "V saturates high", .args = {"-V99999"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    // saturates to -32768, then below 0
    NumberCase{.name = "V saturates low", .args = {"-V-99999"},
               .tone = 0, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "K after V takes the tone", .args = {"-V70", "-K"},
               .tone = 70, .fade_tone = 70, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "K before V keeps 100", .args = {"-K", "-V70"},
               .tone = 70, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "K above 100", .args = {"-K150"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "K below 0", .args = {"-K-5"},
               .tone = 100, .fade_tone = 0, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "K30", .args = {"-K30"}, .tone = 100, .fade_tone = 30, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "K with letters takes the tone", .args = {"-V40", "-Kx"},
               .tone = 40, .fade_tone = 40, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "K saturates", .args = {"-K70000"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "P alone leaves the registers", .args = {"-P"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = -1},
    NumberCase{.name = "P9 is preset 2", .args = {"-P9"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "P with letters is preset 2", .args = {"-Px"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "P0", .args = {"-P0"}, .tone = 100, .fade_tone = 100, .preset_number = 0, .palette_off = 0},
    NumberCase{.name = "P6", .args = {"-P6"}, .tone = 100, .fade_tone = 100, .preset_number = 6, .palette_off = 0},
    NumberCase{.name = "P7 is preset 2", .args = {"-P7"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "P negative is preset 2", .args = {"-P-1"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "P most negative is preset 2", .args = {"-P-32768"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    // saturates to 32767: not 3
    NumberCase{.name = "P saturates", .args = {"-P65539"},
               .tone = 100, .fade_tone = 100, .preset_number = 2, .palette_off = 0},
    NumberCase{.name = "P3 then P alone", .args = {"-P3", "-P"},
               .tone = 100, .fade_tone = 100, .preset_number = 3, .palette_off = -1},
    NumberCase{.name = "P alone then P4", .args = {"-P", "-P4"},
               .tone = 100, .fade_tone = 100, .preset_number = 4, .palette_off = 0}),
    RowName());

struct FlagCase {
    const char* name;
    const char* arg;
    uint8_t Settings::*flag;
};

class FlagOptions : public testing::TestWithParam<FlagCase> {};

TEST_P(FlagOptions, SetOnlyTheirFlag) {
    const FlagCase& c = GetParam();
    Settings s;
    parse_option(s, c.arg);
    Settings expected;
    expected.*c.flag = 1;
    EXPECT_EQ(s.show_help, expected.show_help);
    EXPECT_EQ(s.show_info, expected.show_info);
    EXPECT_EQ(s.clear_screen, expected.clear_screen);
    EXPECT_EQ(s.write_palette_file, expected.write_palette_file);
    EXPECT_EQ(s.mag_save, 0);
    EXPECT_EQ(s.wait_key, 0);
    EXPECT_EQ(s.text_off, expected.text_off);
}

INSTANTIATE_TEST_SUITE_P(Table, FlagOptions, testing::Values(
    FlagCase{.name = "question mark is help", .arg = "-?", .flag = &Settings::show_help},
    FlagCase{.name = "H is help", .arg = "-H", .flag = &Settings::show_help},
    FlagCase{.name = "slash lower h is help", .arg = "/h", .flag = &Settings::show_help},
    FlagCase{.name = "I is info", .arg = "-I", .flag = &Settings::show_info},
    FlagCase{.name = "IC is info alone", .arg = "-IC", .flag = &Settings::show_info},
    FlagCase{.name = "C clears", .arg = "-C", .flag = &Settings::clear_screen},
    FlagCase{.name = "lower c clears", .arg = "-c", .flag = &Settings::clear_screen},
    FlagCase{.name = "R writes the palette file", .arg = "-R", .flag = &Settings::write_palette_file},
    FlagCase{.name = "T turns the text off", .arg = "-T", .flag = &Settings::text_off}),
    RowName());

TEST(Options, UnknownOrEmptyOptionsChangeNothing) {
    for (const char* arg : {"-", "/", "-X", "-1", "-Z99"}) {
        Settings s;
        parse_option(s, arg);
        EXPECT_TRUE(is_default(s)) << arg;
    }
}

TEST(Options, SaverNameOptions) {
    Settings m = parse_all({"-M", "-R"});
    EXPECT_EQ(m.mag_save, 1);
    EXPECT_EQ(m.write_palette_file, 1);
    EXPECT_STREQ(m.saver_name, "magdsave");

    Settings e = parse_all({"-E"});
    EXPECT_STREQ(e.saver_name, "");
    EXPECT_EQ(e.mag_save, 1);
    EXPECT_EQ(e.write_palette_file, 1);

    EXPECT_STREQ(parse_all({"-Emag"}).saver_name, "mag");
    EXPECT_STREQ(parse_all({"/eMySaver"}).saver_name, "MySaver");
    EXPECT_STREQ(parse_all({"-Efirst", "-Esecond"}).saver_name, "second");

    // A name longer than the field is kept up to 255 characters.
    std::string longname(300, 'n');
    Settings l = parse_all({"-E" + longname});
    EXPECT_EQ(std::string(l.saver_name), longname.substr(0, 255));
}

}  // namespace
