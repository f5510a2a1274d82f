// scripts/build and scripts/setup in a copy of the scripts, on a machine that has none of
// the packages: the sets each installs (the plain build no test or benchmark tool), and
// the compile jobs the build is given (-j N, else CMAKE_BUILD_PARALLEL_LEVEL, else the
// cores). apt-get, dpkg-query, cmake, id and nproc are stand-ins that note what they
// are asked.
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ScriptCase {
    std::string name;
    std::string script;  // under scripts/
    std::vector<std::string> args;
    std::map<std::string, std::string> env{};
    int exit_code = 0;
    std::vector<std::string> installs{};      // among the packages apt-get is asked for
    std::vector<std::string> not_installs{};  // none of these
    std::string jobs{};                       // cmake --build's -j; empty: no build runs
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kTestTools = {"libgtest-dev", "xvfb",        "xdotool", "eog",
                                             "lintian",      "imagemagick", "python3-pil"};

std::vector<ScriptCase> rows() {
    return {
        {.name = "the plain build installs what building needs and no test tool", .script = "build", .args = {},
         .installs = {"g++", "cmake", "libpng-dev", "libsdl2-dev", "libgdk-pixbuf-2.0-dev", "scdoc", "unifont"},
         .not_installs = {"libgtest-dev", "xvfb", "xdotool", "eog", "lintian", "imagemagick", "python3-pil",
                          "libbenchmark-dev", "hyperfine"},
         .jobs = "6"},
        {.name = "tests install the test and desktop tools", .script = "build", .args = {"--tests"},
         .installs = {"g++", "libgtest-dev", "xvfb", "xdotool", "eog", "lintian", "imagemagick", "python3-pil",
                      "dpkg-dev", "xdg-utils"},
         .not_installs = {"libbenchmark-dev", "hyperfine"},
         .jobs = "6"},
        {.name = "benchmarks install the benchmark tools", .script = "build", .args = {"--benchmarks"},
         .installs = {"g++", "libbenchmark-dev", "hyperfine"}, .not_installs = kTestTools, .jobs = "6"},
        {.name = "jobs from CMAKE_BUILD_PARALLEL_LEVEL", .script = "build", .args = {},
         .env = {{"CMAKE_BUILD_PARALLEL_LEVEL", "3"}}, .jobs = "3"},
        {.name = "-j N before CMAKE_BUILD_PARALLEL_LEVEL", .script = "build", .args = {"-j", "2", "--tests"},
         .env = {{"CMAKE_BUILD_PARALLEL_LEVEL", "3"}}, .installs = {"libgtest-dev"}, .jobs = "2"},
        {.name = "-jN in one word", .script = "build", .args = {"-j4"}, .jobs = "4"},
        {.name = "-j 0 is refused", .script = "build", .args = {"-j", "0"}, .exit_code = 2},
        {.name = "-j of a word is refused", .script = "build", .args = {"-j", "all"}, .exit_code = 2},
        {.name = "-j without a count is refused", .script = "build", .args = {"-j"}, .exit_code = 2},
        {.name = "a jobs variable that is no count is refused", .script = "build", .args = {},
         .env = {{"CMAKE_BUILD_PARALLEL_LEVEL", "many"}}, .exit_code = 2},
        {.name = "an unknown option is refused", .script = "build", .args = {"--docs"}, .exit_code = 2},
        {.name = "setup alone is the build's set", .script = "setup", .args = {}, .installs = {"g++", "scdoc"},
         .not_installs = kTestTools},
        {.name = "the desktop set is the recipes' tools", .script = "setup", .args = {"desktop"},
         .installs = {"imagemagick", "xdg-utils", "man-db", "dpkg-dev"}, .not_installs = {"g++", "libgtest-dev"}},
        {.name = "sets named together install together", .script = "setup", .args = {"fuzz", "bench"},
         .installs = {"clang", "libbenchmark-dev"}, .not_installs = {"g++", "libgtest-dev"}},
        {.name = "an unknown set is refused", .script = "setup", .args = {"everything"}, .exit_code = 2},
    };
}

// The words of the apt-get install line in the log, or none.
std::vector<std::string> installed(const std::string& log) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("install ")) continue;
        std::istringstream words(line);
        std::vector<std::string> out;
        for (std::string w; words >> w;) out.push_back(w);
        return out;
    }
    return {};
}

class BuildScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(BuildScripts, InstallAndBuildAsAsked) {
    const ScriptCase& c = GetParam();
    TempDir root, stubs, log;
    fs::create_directory(root.file("scripts"));
    for (const char* script : {"build", "setup"})
        fs::copy_file(std::string(ZRVL_SOURCE_DIR) + "/scripts/" + script, root.file("scripts/") + script);
    const std::string note = "printf '%s\\n' \"$*\" >> '" + log.path + "/";
    write_script(stubs.file("cmake"), note + "cmake'\n");
    write_script(stubs.file("apt-get"), note + "apt-get'\n");
    write_script(stubs.file("dpkg-query"), "exit 1\n");  // nothing installed
    write_script(stubs.file("id"), "echo 0\n");          // as root: no sudo
    write_script(stubs.file("nproc"), "echo 6\n");
    std::map<std::string, std::string> env = {
        {"PATH", stubs.path + ":/usr/bin:/bin"}, {"CMAKE_BUILD_PARALLEL_LEVEL", ""}, {"ZRVL_WERROR", ""}};
    for (const auto& [name, value] : c.env) env[name] = value;

    const ProcessResult r = run_process(root.file("scripts/" + c.script), c.args,
                                        {.cwd = root.path, .env = env, .close_stdin = true});
    ASSERT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    const std::string apt = file_exists(log.file("apt-get")) ? read_file(log.file("apt-get")) : "";
    const std::string cmake = file_exists(log.file("cmake")) ? read_file(log.file("cmake")) : "";
    if (c.exit_code != 0) {
        EXPECT_EQ(apt + cmake, "") << "nothing is installed or built after a usage error";
        EXPECT_FALSE(r.err.empty()) << "a usage error says what is wrong";
        return;
    }
    const std::vector<std::string> packages = installed(apt);
    for (const std::string& p : c.installs)
        EXPECT_NE(std::find(packages.begin(), packages.end(), p), packages.end()) << p << " not installed: " << apt;
    for (const std::string& p : c.not_installs)
        EXPECT_EQ(std::find(packages.begin(), packages.end(), p), packages.end()) << p << " installed: " << apt;
    if (c.jobs.empty()) {
        EXPECT_EQ(cmake, "");
    } else {
        EXPECT_NE(cmake.find("--build --preset release -j " + c.jobs + "\n"), std::string::npos) << cmake;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BuildScripts, testing::ValuesIn(rows()), RowName());

}  // namespace
