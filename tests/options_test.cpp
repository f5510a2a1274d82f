// The option parser: each option's effect, its number rules and command-line order.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds option strings to parse_option and compares the Settings it leaves behind. This helper
// starts from a default Settings and applies the arguments in order to that one object, so an
// option can build on what an earlier one set. The number table and the saver-name test go through
// it, while the flag and unknown-option tests call parse_option directly on a fresh Settings for
// each argument.
Settings parse_all(const std::vector<std::string>& args) {
    Settings settings;
    for (const auto& a : args) parse_option(settings, a.c_str());
    return settings;
}

// Numbers and the saver name are compared with a freshly built Settings, so a changed default
// needs no edit here, while the flags must be 0. The std::string makes the name comparison go by
// content rather than by address.
bool is_default(const Settings& s) {
    Settings d;
    return s.preset_number == d.preset_number && s.palette_off == d.palette_off &&
           std::string(s.saver_name) == d.saver_name && s.tone == d.tone && s.fade_tone == d.fade_tone &&
           s.show_help == 0 && s.show_info == 0 && s.clear_screen == 0 && s.write_palette_file == 0 &&
           s.mag_save == 0 && s.wait_key == 0 && s.text_off == 0;
}

// Each row states all four results, so an option that disturbs a neighbouring number fails too.
struct NumberCase {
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

// Tone and fade are clamped to 0..100. A -K without a usable number takes the tone as it stands at
// that moment: -V70 then -K fades to 70, but -K then -V70 leaves the fade at 100. A bare -P sets
// palette_off to -1 and keeps the preset. With text after it, -P clears palette_off, and only 0 to
// 6 replaces the preset, so -P9 and -Px stay at 2.
INSTANTIATE_TEST_SUITE_P(Table, OptionNumbers, testing::Values(
    NumberCase{{}, 100, 100, 2, 0},
    NumberCase{{"-V30"}, 30, 100, 2, 0},
    NumberCase{{"/V30"}, 30, 100, 2, 0},
    NumberCase{{"-v30"}, 30, 100, 2, 0},
    NumberCase{{"/v30"}, 30, 100, 2, 0},
    NumberCase{{"-V"}, 100, 100, 2, 0},
    NumberCase{{"-V150"}, 100, 100, 2, 0},
    NumberCase{{"-V-20"}, 0, 100, 2, 0},
    NumberCase{{"-V50x"}, 50, 100, 2, 0},
    NumberCase{{"-V 40"}, 40, 100, 2, 0},
    NumberCase{{"-V+60"}, 60, 100, 2, 0},
    NumberCase{{"-V99999"}, 100, 100, 2, 0},    // saturates to 32767, then above 100
    NumberCase{{"-V-99999"}, 0, 100, 2, 0},     // saturates to -32768, then below 0
    NumberCase{{"-V70", "-K"}, 70, 70, 2, 0},
    NumberCase{{"-K", "-V70"}, 70, 100, 2, 0},
    NumberCase{{"-K150"}, 100, 100, 2, 0},
    NumberCase{{"-K-5"}, 100, 0, 2, 0},
    NumberCase{{"-K30"}, 100, 30, 2, 0},
    NumberCase{{"-V40", "-Kx"}, 40, 40, 2, 0},
    NumberCase{{"-K70000"}, 100, 100, 2, 0},
    NumberCase{{"-P"}, 100, 100, 2, -1},
    NumberCase{{"-P9"}, 100, 100, 2, 0},
    NumberCase{{"-Px"}, 100, 100, 2, 0},
    NumberCase{{"-P0"}, 100, 100, 0, 0},
    NumberCase{{"-P6"}, 100, 100, 6, 0},
    NumberCase{{"-P7"}, 100, 100, 2, 0},
    NumberCase{{"-P-1"}, 100, 100, 2, 0},
    NumberCase{{"-P-32768"}, 100, 100, 2, 0},
    NumberCase{{"-P65539"}, 100, 100, 2, 0},    // saturates to 32767: not 3
    NumberCase{{"-P3", "-P"}, 100, 100, 3, -1},
    NumberCase{{"-P", "-P4"}, 100, 100, 4, 0}));

TEST(Options, FlagOptionsSetOnlyTheirFlag) {
    struct Case {
        const char* arg;
        // A pointer to member lets each row name the one field its option may set.
        uint8_t Settings::*flag;
    } cases[] = {
        {"-?", &Settings::show_help}, {"-H", &Settings::show_help}, {"/h", &Settings::show_help},
        {"-I", &Settings::show_info}, {"-IC", &Settings::show_info}, {"-C", &Settings::clear_screen},
        {"-c", &Settings::clear_screen}, {"-R", &Settings::write_palette_file}, {"-T", &Settings::text_off},
    };
    for (const auto& c : cases) {
        Settings s;
        parse_option(s, c.arg);
        Settings expected;
        // Only the named flag is raised in the expected copy, so -IC must set show_info and leave
        // clear_screen at 0.
        expected.*c.flag = 1;
        EXPECT_EQ(s.show_help, expected.show_help) << c.arg;
        EXPECT_EQ(s.show_info, expected.show_info) << c.arg;
        EXPECT_EQ(s.clear_screen, expected.clear_screen) << c.arg;
        EXPECT_EQ(s.write_palette_file, expected.write_palette_file) << c.arg;
        EXPECT_EQ(s.mag_save, 0) << c.arg;
        EXPECT_EQ(s.wait_key, 0) << c.arg;
        EXPECT_EQ(s.text_off, expected.text_off) << c.arg;
    }
}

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

    // Without a name, -E empties saver_name yet still turns on both the saving and the palette
    // file.
    Settings e = parse_all({"-E"});
    EXPECT_STREQ(e.saver_name, "");
    EXPECT_EQ(e.mag_save, 1);
    EXPECT_EQ(e.write_palette_file, 1);

    EXPECT_STREQ(parse_all({"-Emag"}).saver_name, "mag");
    // The option letter is matched in either case, but the name after it keeps its own.
    EXPECT_STREQ(parse_all({"/eMySaver"}).saver_name, "MySaver");
    EXPECT_STREQ(parse_all({"-Efirst", "-Esecond"}).saver_name, "second");

    // A name longer than the field is kept up to 255 characters.
    std::string longname(300, 'n');
    Settings l = parse_all({"-E" + longname});
    // The std::string stops at the first NUL, so this also needs the shortened name to be
    // terminated right after its 255th character.
    EXPECT_EQ(std::string(l.saver_name), longname.substr(0, 255));
}

}  // namespace
