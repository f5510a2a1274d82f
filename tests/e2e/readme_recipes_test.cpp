// The README's commands as a reader pastes them. The shell blocks (```sh) before its
// first heading are the two set-up commands; those under "## Recipes" are the recipes,
// each "###" heading one, its blocks run in turn after the block that opens the section.
// Every recipe runs at a project root of its own in a temporary directory: the build
// (`build`, a link to this build), a copy of the samples, a home of its own and a private
// screen device, on a Debian system's own PATH, under Xvfb when it leaves a window open.
// The few commands that need the network, root or a desktop's browser are stood in for
// by a command that checks what can be checked here, each with the test that covers it.
// Beside them: CI runs the test command as written, and the first set-up command's
// configuration, in a clean copy of the sources, makes no test, benchmark or fuzzer.
#include "support/png_file.h"
#include "support/process.h"
#include "support/row_name.h"
#if ZRVL_WITH_VIEWER
#include "support/x_display.h"
#endif

#include "base/version.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fenced block of the README: the "##" and "###" headings it stands under, its
// language and its lines.
struct Block {
    std::string section;
    std::string recipe;
    std::string language;
    std::vector<std::string> lines{};
};

std::vector<Block> readme_blocks() {
    std::istringstream in(read_file(ZRVL_SOURCE_DIR "/README.md"));
    std::vector<Block> blocks;
    std::string section, recipe;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (inside) {
            if (line == "```") inside = false;
            else blocks.back().lines.push_back(line);
        } else if (line.starts_with("```")) {
            inside = true;
            blocks.push_back({.section = section, .recipe = recipe, .language = line.substr(3)});
        } else if (line.starts_with("## ")) {
            section = line.substr(3), recipe = "";
        } else if (line.starts_with("### ")) {
            recipe = line.substr(4);
        }
    }
    return blocks;
}

bool is_shell(const Block& b) { return b.language == "sh"; }

// The set-up commands: the shell blocks before the first heading.
std::vector<Block> set_up_blocks() {
    std::vector<Block> blocks;
    for (const Block& b : readme_blocks())
        if (b.section.empty() && is_shell(b)) blocks.push_back(b);
    return blocks;
}

// A line's command without the comment after it: from a '#' that starts a word outside
// quotes, as the shell reads it, and the blanks before it.
std::string command_of(const std::string& line) {
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '#' && (i == 0 || line[i - 1] == ' ')) {
            const size_t end = i == 0 ? std::string::npos : line.find_last_not_of(' ', i - 1);
            return end == std::string::npos ? "" : line.substr(0, end + 1);
        }
    }
    return line;
}

struct Recipe {
    std::string name;                    // its heading
    std::vector<std::string> lines{};    // its blocks' lines, in order
};

void PrintTo(const Recipe& r, std::ostream* os) { *os << r.name; }

// The block that opens the Recipes section, which every recipe follows.
std::vector<std::string> recipes_prelude() {
    std::vector<std::string> lines;
    for (const Block& b : readme_blocks())
        if (b.section == "Recipes" && b.recipe.empty() && is_shell(b)) lines.insert(lines.end(), b.lines.begin(), b.lines.end());
    return lines;
}

std::vector<Recipe> recipes() {
    std::vector<Recipe> list;
    for (const Block& b : readme_blocks()) {
        if (b.section != "Recipes" || b.recipe.empty() || !is_shell(b)) continue;
        if (list.empty() || list.back().name != b.recipe) list.push_back({.name = b.recipe});
        list.back().lines.insert(list.back().lines.end(), b.lines.begin(), b.lines.end());
    }
    return list;
}

// A recipe's command that a test cannot run as it is, the command run in its place, and
// what covers the rest. The stand-ins run at the recipe's root, ZRVL_SOURCE naming the
// project's sources.
struct StandIn {
    std::string command;
    std::string stand_in;
    std::string covered_by;
};

const std::string kPackage = "zrvl_" ZRVL_VERSION "_amd64.deb";

const std::vector<StandIn> kStandIns = {
    {.command = "scripts/web build",
     .stand_in = R"(grep -qxF 'scripts/web build' "$ZRVL_SOURCE/.ci/run")",
     .covered_by = "it needs Emscripten, the npm registry and minutes: CI runs it as written"},
    {.command = "xdg-open build-web/index.html",
     .stand_in = R"(grep -qF 'echo "web: build-web/index.html"' "$ZRVL_SOURCE/scripts/web")",
     .covered_by = "it needs a desktop's browser: scripts/web test opens the page the build announces in Chromium"},
    {.command = "sudo cmake --install build",
     .stand_in = R"(cmake --install build --prefix "$HOME/usr-local" > /dev/null)",
     .covered_by = "it needs root: the same install into a prefix of the recipe's own, whose files the Install "
                   "tests check"},
    {.command = "sudo apt install ./dist/" + kPackage,
     .stand_in = "dpkg-deb --field ./dist/" + kPackage + " Package Version",
     .covered_by = "it needs root: DebianPackage installs the package with dpkg into a root of its own; here the "
                   "file named is the package the recipe made"},
};

// The line to run for a recipe's line: its stand-in, saying in the script (shown when the
// recipe fails) what it stands in for and why, or the line itself.
std::string runnable(const std::string& line) {
    for (const StandIn& s : kStandIns)
        if (command_of(line) == s.command) return s.stand_in + "  # for " + s.command + ": " + s.covered_by;
    return line;
}

// A project root of a recipe's own: the build, a copy of the samples (with a CARD.P
// beside CARD.ZRV), a home.
struct RecipeRoot {
    RecipeRoot() {
        fs::create_directory_symlink(ZRVL_BUILD_DIR, dir.file("build"));
        fs::copy(ZRVL_SOURCE_DIR "/samples", dir.file("samples"));
        // A game's folder holds a .ZRV and a .P file of one name, as the recipes say.
        fs::copy(ZRVL_SOURCE_DIR "/samples/TILES.P", dir.file("samples/CARD.P"));
        fs::create_directory(home);
    }

    // The variables a recipe runs with on top of the test's: a Debian system's own PATH
    // (no program of this machine's /usr/local taken for Debian's), the home and device
    // of its own. The script unsets those of a desktop (kUnset). GdkPixbuf's programs,
    // built without the sanitizer, need its runtime preloaded to load the module of a
    // sanitized build; it is preloaded only into a recipe that runs them, since in the
    // machine's other programs (troff, say) it finds faults of theirs. Python, which loads
    // the sanitized module, needs it with the C++ runtime.
    std::map<std::string, std::string> env(bool runs_gdk_pixbuf, bool runs_python) const {
        std::map<std::string, std::string> env = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
                                                  {"HOME", home},
                                                  {"PC98_SCREEN", dir.file("screen.dev")},
                                                  {"ZRVL_SOURCE", ZRVL_SOURCE_DIR}};
        if (*ZRVL_ASAN_RUNTIME && runs_gdk_pixbuf) {
            env["LD_PRELOAD"] = ZRVL_ASAN_RUNTIME;
            env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
        }
        if (*ZRVL_ASAN_RUNTIME && runs_python) {
            env["LD_PRELOAD"] = ZRVL_ASAN_RUNTIME ":" ZRVL_CXX_RUNTIME;
            env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
        }
        return env;
    }

    // Runs the shell script at the root, standard input on /dev/null, so that each key wait
    // goes on as after a key.
    ProcessResult run(const std::string& script) const {
        write_file(scripts.file("recipe.sh"), script);
        const bool runs_gdk_pixbuf = script.find("gdk-pixbuf") != std::string::npos;
        const bool runs_python = script.find("python3 ") != std::string::npos;
        return run_process("/bin/bash", {scripts.file("recipe.sh")},
                           {.cwd = dir.path, .env = env(runs_gdk_pixbuf, runs_python), .close_stdin = true,
                            .time_limit = 300});
    }

    TempDir dir;
    TempDir scripts;
    const std::string home = dir.file("home");
};

std::string lines_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The variables of a desktop session, which a recipe runs without: the XDG directories
// at their defaults in its home, and no display but the one a test gives it.
constexpr const char* kUnset =
    "unset XDG_DATA_HOME XDG_DATA_DIRS XDG_CONFIG_HOME XDG_CACHE_HOME DISPLAY WAYLAND_DISPLAY";

// A recipe as a script: each command traced, the first that fails ending it, on the X
// display given, if any. At its end the commands it left running in the background (a
// viewer's window) are given a second to show what they do, named in `running` if they
// still run, and then closed, as a reader closes them.
std::string recipe_script(const Recipe& recipe, const std::string& running, const std::string& display) {
    std::string script = "set -e -o pipefail\n"
                         "recipe_end() {\n"
                         "  status=$?\n"
                         "  [ -z \"$(jobs -p)\" ] || sleep 1\n"
                         "  jobs -pr > '" + running + "'\n"
                         "  for pid in $(jobs -pr); do kill \"$pid\" 2>/dev/null || true; done\n"
                         "  wait\n"
                         "  exit $status\n"
                         "}\n"
                         "trap recipe_end EXIT\n" +
                         std::string(kUnset) + "\n" +
                         (display.empty() ? "" : "export DISPLAY=" + display + "\n") +
                         "set -x\n";
    script += lines_text(recipes_prelude());
    for (const std::string& line : recipe.lines) script += runnable(line) + "\n";
    return script;
}

// The lines of a text that are not empty.
size_t line_count(const std::string& text) {
    std::istringstream in(text);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += !line.empty();
    return n;
}

class ReadmeRecipe : public testing::TestWithParam<Recipe> {};

TEST_P(ReadmeRecipe, RunsAsPastedOnACopyOfTheSamples) {
    const Recipe& recipe = GetParam();
    size_t left_running = 0;
    for (const std::string& line : recipe.lines) left_running += command_of(line).ends_with(" &");
    RecipeRoot root;
    std::string display;
#if ZRVL_WITH_VIEWER
    std::unique_ptr<XDisplay> x;
    if (left_running > 0) {
        x = std::make_unique<XDisplay>();
        ASSERT_TRUE(x->ok()) << "no Xvfb: scripts/setup installs it";
        display = x->name();
    }
#else
    const std::string text = lines_text(recipe.lines);
    if (text.find("pc98view") != std::string::npos) GTEST_SKIP() << "pc98view is not built";
#endif
    const std::string running = root.scripts.file("running");
    const std::string script = recipe_script(recipe, running, display);
    const ProcessResult r = root.run(script);
    EXPECT_EQ(r.exit_code, 0) << script << "\n--- output:\n" << r.out << "\n--- errors and trace:\n" << r.err;
    EXPECT_EQ(line_count(read_file(running)), left_running)
        << "a command started in the background ended before the recipe did:\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(Recipes, ReadmeRecipe, testing::ValuesIn(recipes()), RowName());

TEST(Readme, HoldsShellBlocksOnlyForTheSetUpAndTheRecipes) {
    size_t in_recipes = 0;
    for (const Block& b : readme_blocks()) {
        EXPECT_NE(b.language, "bash") << "a block of commands is marked sh, to be run: " << b.lines.front();
        EXPECT_NE(b.language, "shell") << "a block of commands is marked sh, to be run: " << b.lines.front();
        if (!is_shell(b)) continue;
        EXPECT_TRUE(b.section.empty() || b.section == "Recipes")
            << "a block of commands under \"" << b.section << "\", where no test runs it: " << b.lines.front();
        in_recipes += b.section == "Recipes";
    }
    EXPECT_GT(in_recipes, 0u) << "no recipes found";
}

TEST(Readme, StandsInOnlyForCommandsItHolds) {
    std::vector<std::string> commands;
    for (const Recipe& r : recipes())
        for (const std::string& line : r.lines) commands.push_back(command_of(line));
    for (const StandIn& s : kStandIns)
        EXPECT_NE(std::find(commands.begin(), commands.end(), s.command), commands.end())
            << "a stand-in for a command the recipes no longer hold: " << s.command;
}

TEST(Readme, StartsWithTwoSetUpCommandsOfOneLineEach) {
    const std::vector<Block> set_up = set_up_blocks();
    ASSERT_EQ(set_up.size(), 2u);
    for (const Block& b : set_up) EXPECT_EQ(b.lines.size(), 1u) << lines_text(b.lines);
    EXPECT_TRUE(set_up[0].lines[0].starts_with("scripts/build && ")) << set_up[0].lines[0];
    EXPECT_TRUE(set_up[1].lines[0].starts_with("scripts/build --tests && ")) << set_up[1].lines[0];
}

TEST(Readme, CiRunsTheTestCommandAsWritten) {
    const std::vector<Block> set_up = set_up_blocks();
    ASSERT_EQ(set_up.size(), 2u);
    std::istringstream ci(read_file(ZRVL_SOURCE_DIR "/.ci/run"));
    bool found = false;
    for (std::string line; std::getline(ci, line);) found |= line == set_up[1].lines.at(0);
    EXPECT_TRUE(found) << ".ci/run does not run the README's test command: " << set_up[1].lines.at(0);
}

// The first set-up command after its build: the samples shown and the screen saved, the
// last file's screen as zrvunpack draws it.
TEST(Readme, FirstSetUpCommandShowsTheSamplesAndSavesTheScreen) {
    const std::vector<Block> set_up = set_up_blocks();
    ASSERT_EQ(set_up.size(), 2u);
    const std::string build = "scripts/build && ";
    const std::string& command = set_up[0].lines.at(0);
    ASSERT_TRUE(command.starts_with(build)) << command;
    RecipeRoot root;
    const ProcessResult r = root.run("set -e\n" + command.substr(build.size()) + "\n");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\"LANDSCAP.ZRV\""), std::string::npos) << r.out;
    const ProcessResult expected =
        run_process("zrvunpack", {"--screens", "-q", "-o", root.scripts.path, ZRVL_SOURCE_DIR "/samples/LANDSCAP.ZRV"});
    ASSERT_EQ(expected.exit_code, 0) << expected.err;
    RgbPicture shown, drawn;
    ASSERT_TRUE(read_png_rgb(root.dir.file("screen.png"), shown));
    ASSERT_TRUE(read_png_rgb(root.scripts.file("LANDSCAP.png"), drawn));
    EXPECT_EQ(shown.width, 640);
    EXPECT_EQ(shown.height, 400);
    EXPECT_TRUE(shown.rgb == drawn.rgb) << "screen.png is not the landscape's screen";
}

// The sources as a clone has them: the files git tracks, as they are in the work tree.
// False when there is no git or no work tree.
bool copy_tracked_files(const std::string& to) {
    const ProcessResult listed = run_process("/usr/bin/git", {"-C", ZRVL_SOURCE_DIR, "ls-files", "-z"});
    if (listed.exit_code != 0) return false;
    std::istringstream in(listed.out);
    for (std::string name; std::getline(in, name, '\0');) {
        const fs::path from = fs::path(ZRVL_SOURCE_DIR) / name;
        if (!fs::exists(fs::symlink_status(from))) continue;  // removed in the work tree
        fs::create_directories((fs::path(to) / name).parent_path());
        fs::copy(from, fs::path(to) / name, fs::copy_options::copy_symlinks);
    }
    return true;
}

// The names of the targets a configured build directory holds, from CMake's file API.
std::vector<std::string> configured_targets(const std::string& build) {
    const fs::path reply = fs::path(build) / ".cmake/api/v1/reply";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(reply)) {
        if (!entry.path().filename().string().starts_with("index-")) continue;
        const auto index = nlohmann::json::parse(read_file(entry.path()));
        const auto model = nlohmann::json::parse(
            read_file(reply / index["reply"]["codemodel-v2"]["jsonFile"].get<std::string>()));
        for (const auto& target : model["configurations"][0]["targets"]) names.push_back(target["name"]);
    }
    return names;
}

// The first set-up command's scripts/build, in a clean copy of the sources with nothing
// built: configured as it configures, its build step left out, since the configuration
// alone says what would be built. Nothing is installed: apt-get and sudo refuse.
TEST(CleanClone, FirstSetUpCommandConfiguresTheProgramsAndNoTest) {
    TempDir clone, stubs;
    if (!copy_tracked_files(clone.path)) GTEST_SKIP() << "the sources are not a git work tree";
    const std::vector<Block> set_up = set_up_blocks();
    ASSERT_EQ(set_up.size(), 2u);
    const std::string& command = set_up[0].lines.at(0);
    const std::string build = command.substr(0, command.find(" && "));
    write_script(stubs.file("cmake"), "[ \"$1\" = --build ] && exit 0\nexec " ZRVL_CMAKE " \"$@\"\n");
    for (const char* refused : {"apt-get", "sudo"})
        write_script(stubs.file(refused), std::string("echo \"") + refused + " refused in a test: $*\" >&2\nexit 1\n");
    fs::create_directories(clone.file("build/.cmake/api/v1/query"));
    write_file(clone.file("build/.cmake/api/v1/query/codemodel-v2"), "");
    const ProcessResult r =
        run_process("/bin/bash", {"-c", build},
                    {.cwd = clone.path,
                     .env = {{"PATH", stubs.path + ":/usr/sbin:/usr/bin:/sbin:/bin"}, {"ZRVL_WERROR", ""}},
                     .close_stdin = true,
                     .time_limit = 300});
    ASSERT_EQ(r.exit_code, 0) << build << "\n" << r.out << r.err;
    const std::vector<std::string> targets = configured_targets(clone.file("build"));
    for (const char* program : {"zrvl", "pc98screen", "zrvpack", "zrvunpack", "zrvthumb", "magdsave", "pngdsave"})
        EXPECT_NE(std::find(targets.begin(), targets.end(), program), targets.end()) << program;
    for (const std::string& t : targets) {
        EXPECT_EQ(t.find("test"), std::string::npos) << t;
        EXPECT_FALSE(t.ends_with("_bench")) << t;
        EXPECT_FALSE(t.ends_with("_fuzz") || t == "fuzzers") << t;
    }
}

}  // namespace
