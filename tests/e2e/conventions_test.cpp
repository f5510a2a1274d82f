// One set of command-line conventions for every program but zrvl, which keeps the
// machine program's: --help and -h, --version, usage errors, and option values given as
// --opt=value as well as --opt value. zrvl's banner carries the same version.
#include "support/install_prefix.h"
#include "support/process.h"
#include "support/row_name.h"

#include "base/version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A usage error of each program besides an unknown option, with the reason it gives.
struct UsageFault {
    std::string program;
    std::vector<std::string> args;
    std::string reason;
};

const UsageFault kUsageFaults[] = {
    {"magdsave", {"-s0,0,639", "PIC.MAG"}, "the area must be -sX1,Y1,X2,Y2"},
    {"pc98disk", {"ls"}, "IMAGE is needed"},
    {"pc98screen", {"frobnicate"}, "unknown command 'frobnicate'"},
    {"pc98view", {"--scale", "9"}, "--scale takes a number from 1 to 8"},
    {"pngdsave", {"-s0,0,639,399"}, "takes two arguments"},
    {"zrvpack", {"--kind=jpeg", "IN.png", "-o", "OUT.ZRV"}, "--kind takes zrv, zrv-nopal, beta or raw"},
    {"zrvpack-draw", {"tree", "OUT.png"}, "no picture named tree"},
    {"zrvunpack", {"-q"}, "no picture files"},
    {"zrvthumb", {"IN.ZRV"}, "INPUT and OUTPUT are needed"},
};

struct Call {
    std::string name;
    std::string program;
    std::vector<std::string> args;
    int exit_code;
    std::string out;  // what standard output starts with
    std::string err;  // what standard error starts with
    std::string err_also = "";  // what it holds further on
};

void PrintTo(const Call& c, std::ostream* os) { *os << c.name; }

// Every program's answers to --help, -h, --version, an unknown option, a value given to a
// flag, and a usage error of its own.
std::vector<Call> calls() {
    std::vector<Call> all;
    for (const std::string& p : installed_programs()) {
        if (p == "zrvl") continue;
        const std::string usage = "usage: " + p;
        all.push_back({.name = p + " --help", .program = p, .args = {"--help"}, .exit_code = 0, .out = usage, .err = ""});
        all.push_back({.name = p + " -h", .program = p, .args = {"-h"}, .exit_code = 0, .out = usage, .err = ""});
        all.push_back({.name = p + " --version", .program = p, .args = {"--version"}, .exit_code = 0,
                       .out = p + " " ZRVL_VERSION "\n", .err = ""});
        const bool saver = p == "magdsave" || p == "pngdsave";
        all.push_back({.name = p + " unknown option", .program = p, .args = {"--frobnicate", "x"}, .exit_code = 2,
                       .out = "", .err = p + ": unknown option '--frobnicate'\n", .err_also = usage});
        if (!saver)
            all.push_back({.name = p + " value to a flag", .program = p, .args = {"--help=yes"}, .exit_code = 2,
                           .out = "", .err = p + ": option '--help' takes no value\n", .err_also = usage});
    }
    for (const UsageFault& f : kUsageFaults) {
        if (f.program == "pc98view" && !ZRVL_WITH_VIEWER) continue;
        all.push_back({.name = f.program + " usage error", .program = f.program, .args = f.args, .exit_code = 2,
                       .out = "", .err = f.program + ": " + f.reason, .err_also = "\nusage: " + f.program});
    }
    return all;
}

class Conventions : public testing::TestWithParam<Call> {};

TEST_P(Conventions, ExitCodeAndOutputs) {
    const Call& c = GetParam();
    TempDir dir;
    const ProcessResult r =
        run_process(c.program, c.args, {.cwd = dir.path, .env = {{"PC98_SCREEN", dir.file("screen.dev")}}, .close_stdin = true});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    if (c.err.empty()) {
        EXPECT_EQ(r.err, "");
    }
    EXPECT_NE(r.err.find(c.err_also), std::string::npos) << r.err;
    // Neither help nor a usage error touches the device or writes a file.
    EXPECT_TRUE(files_under(dir.path).empty());
}

INSTANTIATE_TEST_SUITE_P(Programs, Conventions, testing::ValuesIn(calls()), RowName());

TEST(Version, ZrvlsBannerCarriesTheVersionThatTheToolsPrint) {
    TempDir dir;
    const ProcessResult r = run_process("zrvl", {}, {.env = {{"PC98_SCREEN", dir.file("screen.dev")}}, .close_stdin = true});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("\nGraphics Loader Version " ZRVL_VERSION "  "), std::string::npos) << r.out;
}

// An option's value joined by "=" (or, for a short option, by nothing) does what the
// value as the next argument does; each form runs in a directory of its own.
struct Joined {
    std::string name;
    std::string program;
    std::vector<std::string> joined;
    std::vector<std::string> apart;
    std::string output;
    std::vector<std::string> without = {};  // the option left out, for a different output; none when empty
};

void PrintTo(const Joined& j, std::ostream* os) { *os << j.name; }

const Joined kJoined[] = {
    {.name = "zrvpack kind and place",
     .program = "zrvpack",
     .joined = {"--kind=beta", "--at=8,16", "IN.png", "-oOUT.P"},
     .apart = {"--kind", "beta", "--at", "8,16", "IN.png", "-o", "OUT.P"},
     .output = "OUT.P",
     .without = {"IN.png", "-oOUT.P"}},
    {.name = "zrvunpack directory and palette",
     .program = "zrvunpack",
     .joined = {"-oOUT", "-P5", "IN.ZRV"},
     .apart = {"-o", "OUT", "-P", "5", "IN.ZRV"},
     .output = "OUT/IN-000.png",
     .without = {"-oOUT", "IN.ZRV"}},
    {.name = "pc98screen png scale",
     .program = "pc98screen",
     .joined = {"png", "--scale=2", "OUT.png"},
     .apart = {"png", "--scale", "2", "OUT.png"},
     .output = "OUT.png",
     .without = {"png", "OUT.png"}},
    {.name = "zrvthumb size",
     .program = "zrvthumb",
     .joined = {"-s64", "IN.ZRV", "OUT.png"},
     .apart = {"--size", "64", "IN.ZRV", "OUT.png"},
     .output = "OUT.png",
     .without = {"IN.ZRV", "OUT.png"}},
    {.name = "pc98view once",
     .program = "pc98view",
     .joined = {"--once=OUT.png"},
     .apart = {"--once", "OUT.png"},
     .output = "OUT.png"},
};

class JoinedValue : public testing::TestWithParam<Joined> {};

// Runs one form in a directory with the badge as IN.png and a picture file IN.ZRV, on a
// device showing that picture; the output's bytes.
std::string output_of(const Joined& row, const std::vector<std::string>& form) {
    TempDir dir;
    const ProcessOptions options{.cwd = dir.path, .env = {{"PC98_SCREEN", dir.file("screen.dev")}}, .close_stdin = true};
    EXPECT_EQ(run_process("zrvpack-draw", {"badge", "IN.png"}, options).exit_code, 0);
    EXPECT_EQ(run_process("zrvpack", {"--kind=zrv-nopal", "IN.png", "-o", "IN.ZRV"}, options).exit_code, 0);
    EXPECT_EQ(run_process("zrvl", {"IN.ZRV"}, options).exit_code, 0);
    const ProcessResult r = run_process(row.program, form, options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return read_file(dir.file(row.output));
}

TEST_P(JoinedValue, DoesWhatTheValueApartDoes) {
    if (GetParam().program == "pc98view" && !ZRVL_WITH_VIEWER) GTEST_SKIP() << "pc98view is not built";
    const std::string joined = output_of(GetParam(), GetParam().joined);
    EXPECT_FALSE(joined.empty());
    EXPECT_EQ(joined, output_of(GetParam(), GetParam().apart));
    if (!GetParam().without.empty()) {
        EXPECT_NE(joined, output_of(GetParam(), GetParam().without)) << "the value counts";
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, JoinedValue, testing::ValuesIn(kJoined), RowName());

}  // namespace
