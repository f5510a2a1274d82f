// bash completion as a user gets it: bash-completion loads each program's file from an
// install on first use, and the program's function, called as bash calls it, offers its
// options, commands and values, and the files it reads among files of many kinds.
#include "support/install_prefix.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Completion {
    std::string name;
    std::vector<std::string> words;    // the command line; the last word is the one completed
    std::vector<std::string> offered;  // what the completion offers, in any order
};

void PrintTo(const Completion& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kPictures = {"a.ZRV", "b.zrv", "c.Zrv", "d.P", "e.p", "sub"};
const std::vector<std::string> kPngs = {"G.PNG", "f.png", "sub"};
const std::vector<std::string> kAll = {"G.PNG", "I.JSON", "K.RGB", "a.ZRV", "b.zrv", "c.Zrv", "d.P",
                                       "e.p",   "f.png",  "h.json", "i.txt", "j.gpl",   "old.mag", "sub"};

const Completion kCompletions[] = {
    {.name = "zrvl pictures in any case", .words = {"zrvl", ""}, .offered = kPictures},
    {.name = "zrvl options", .words = {"zrvl", "-"}, .offered = {"-?", "-C", "-E", "-H", "-I", "-K", "-M", "-P", "-R", "-T", "-V"}},
    {.name = "zrvl option in lower case", .words = {"zrvl", "-m"}, .offered = {"-M"}},
    {.name = "zrvl presets", .words = {"zrvl", "-p"}, .offered = {"-p", "-p0", "-p1", "-p2", "-p3", "-p4", "-p5", "-p6"}},
    {.name = "zrvl savers", .words = {"zrvl", "-Ep"}, .offered = {"-Epngdsave"}},
    {.name = "zrvl pictures after options", .words = {"zrvl", "-I", "-K", "c"}, .offered = {"c.Zrv"}},
    {.name = "zrvunpack pictures", .words = {"zrvunpack", "-q", ""}, .offered = kPictures},
    {.name = "zrvunpack output directory", .words = {"zrvunpack", "-o", ""}, .offered = {"sub"}},
    {.name = "zrvunpack presets", .words = {"zrvunpack", "-P", ""}, .offered = {"0", "1", "2", "3", "4", "5", "6"}},
    {.name = "zrvunpack options", .words = {"zrvunpack", "-"}, .offered = {"--aspect", "--columns=", "--help", "--info", "--jobs=", "--json", "--keep-extension", "--name=", "--parts", "--screens", "--sheet=", "--shrink=", "--stops", "--version", "-P", "-V", "-h", "-j", "-o", "-q"}},
    {.name = "zrvunpack shapes", .words = {"zrvunpack", "--aspect", ""}, .offered = {"1:1", "4:3"}},
    {.name = "zrvunpack sheet", .words = {"zrvunpack", "--sheet", ""}, .offered = kPngs},
    {.name = "zrvunpack sheet joined", .words = {"zrvunpack", "--sheet=f"}, .offered = {"f.png"}},
    {.name = "zrvpack pngs", .words = {"zrvpack", ""}, .offered = kPngs},
    {.name = "zrvpack kinds", .words = {"zrvpack", "--kind", ""}, .offered = {"beta", "raw", "zrv", "zrv-nopal"}},
    {.name = "zrvpack kind joined", .words = {"zrvpack", "--kind=z"}, .offered = {"zrv", "zrv-nopal"}},
    {.name = "zrvpack placement", .words = {"zrvpack", "--at", ""}, .offered = {"png"}},
    {.name = "zrvpack manifests", .words = {"zrvpack", "--manifest", ""}, .offered = {"I.JSON", "h.json", "sub"}},
    {.name = "zrvpack manifest joined", .words = {"zrvpack", "--manifest=h"}, .offered = {"h.json"}},
    {.name = "zrvpack output", .words = {"zrvpack", "f.png", "-o", ""}, .offered = kPictures},
    {.name = "zrvpack options", .words = {"zrvpack", "--"}, .offered = {"--allow-outside", "--at=", "--help", "--kind=", "--manifest=", "--palette-from-png", "--palette=", "--remap=", "--version"}},
    {.name = "zrvpack palette files", .words = {"zrvpack", "--palette", ""}, .offered = {"G.PNG", "f.png", "j.gpl", "sub"}},
    {.name = "zrvpack palette presets", .words = {"zrvpack", "--palette=pre"}, .offered = {"preset:0", "preset:1", "preset:2", "preset:3", "preset:4", "preset:5", "preset:6"}},
    {.name = "zrvpack remap", .words = {"zrvpack", "--remap", ""}, .offered = {"nearest"}},
    {.name = "zrvpack-draw pictures", .words = {"zrvpack-draw", "tile"}, .offered = {"tile0", "tile1", "tile2", "tile3", "tile4"}},
    {.name = "zrvpack-draw output", .words = {"zrvpack-draw", "card", ""}, .offered = kPngs},
    {.name = "zrvpack-draw nothing more", .words = {"zrvpack-draw", "card", "x.png", ""}, .offered = {}},
    {.name = "zrvpack-draw shapes", .words = {"zrvpack-draw", "--aspect", ""}, .offered = {"1:1", "4:3"}},
    {.name = "zrvpack-draw pictures after the shape", .words = {"zrvpack-draw", "--aspect", "4:3", "b"}, .offered = {"badge"}},
    {.name = "magdsave area first", .words = {"magdsave", ""}, .offered = {"--help", "--version", "-h", "-s"}},
    {.name = "magdsave names of palette files", .words = {"magdsave", "-s0,0,639,399", ""}, .offered = {"K.MAG", "old.mag", "sub"}},
    {.name = "pngdsave as magdsave", .words = {"pngdsave", "-s0,0,7,7", "K"}, .offered = {"K.MAG"}},
    {.name = "pc98screen commands", .words = {"pc98screen", ""}, .offered = {"--help", "--version", "-h", "dump", "key", "load", "machine", "png", "record", "reset", "status", "text"}},
    {.name = "pc98screen record options", .words = {"pc98screen", "record", "--m"}, .offered = {"--max-pause=", "--max="}},
    {.name = "pc98screen record gif", .words = {"pc98screen", "record", "--text", ""}, .offered = {"sub"}},
    {.name = "pc98screen record runs a command", .words = {"pc98screen", "record", "--run", "r.gif", "--", "scdo"}, .offered = {"scdoc"}},
    {.name = "pc98screen png file", .words = {"pc98screen", "png", ""}, .offered = kPngs},
    {.name = "pc98screen png options", .words = {"pc98screen", "png", "--"}, .offered = {"--aspect", "--scale", "--text"}},
    {.name = "pc98screen png shapes joined", .words = {"pc98screen", "png", "--aspect=4"}, .offered = {"4:3"}},
    {.name = "pc98screen png aspect alone then the file", .words = {"pc98screen", "png", "--aspect", ""}, .offered = kPngs},
    {.name = "pc98screen text clear", .words = {"pc98screen", "text", "--c"}, .offered = {"--clear"}},
    {.name = "pc98screen key names", .words = {"pc98screen", "key", "--name", "r"}, .offered = {"right", "roll-down", "roll-up"}},
    {.name = "pc98screen key name joined", .words = {"pc98screen", "key", "--name=f1"}, .offered = {"f1", "f10"}},
    {.name = "pc98screen scales", .words = {"pc98screen", "png", "--scale", ""}, .offered = {"1", "2", "3", "4", "5", "6", "7", "8"}},
    {.name = "pc98screen scale joined", .words = {"pc98screen", "png", "--scale=1"}, .offered = {"1"}},
    {.name = "pc98screen machine kinds", .words = {"pc98screen", "machine", ""}, .offered = {"hires", "normal"}},
    {.name = "pc98screen load any file", .words = {"pc98screen", "load", ""}, .offered = kAll},
    {.name = "pc98screen status nothing more", .words = {"pc98screen", "status", ""}, .offered = {}},
    {.name = "pc98screen status json", .words = {"pc98screen", "status", "--"}, .offered = {"--json"}},
    {.name = "pc98screen key options", .words = {"pc98screen", "key", "--"}, .offered = {"--code", "--name"}},
    {.name = "pc98screen key text is the user's", .words = {"pc98screen", "key", ""}, .offered = {}},
    {.name = "pc98screen key code", .words = {"pc98screen", "key", "--c"}, .offered = {"--code"}},
    {.name = "pc98disk commands", .words = {"pc98disk", ""}, .offered = {"--help", "--version", "-h", "get", "info", "ls"}},
    {.name = "pc98disk image after the command", .words = {"pc98disk", "ls", ""}, .offered = {"sub"}},
    {.name = "pc98disk nothing known after the image", .words = {"pc98disk", "get", "x.HDI", ""}, .offered = {}},
    {.name = "pc98disk get output directory", .words = {"pc98disk", "get", "x.HDI", "*.ZRV", "-o", ""}, .offered = {"sub"}},
    {.name = "pc98disk get options", .words = {"pc98disk", "get", "-"}, .offered = {"--output", "-o"}},
    {.name = "pc98disk info options", .words = {"pc98disk", "info", "x.HDI", "--"}, .offered = {"--json"}},
    {.name = "pc98view once png", .words = {"pc98view", "--once", ""}, .offered = kPngs},
    {.name = "pc98view options", .words = {"pc98view", "--"}, .offered = {"--aspect", "--fullscreen", "--help", "--no-text", "--once", "--scale", "--version"}},
    {.name = "pc98view shapes", .words = {"pc98view", "--aspect", ""}, .offered = {"1:1", "4:3"}},
    {.name = "pc98view scales", .words = {"pc98view", "--scale", ""}, .offered = {"1", "2", "3", "4", "5", "6", "7", "8"}},
    {.name = "zrvthumb pictures", .words = {"zrvthumb", ""}, .offered = kPictures},
    {.name = "zrvthumb sizes", .words = {"zrvthumb", "-s", ""}, .offered = {"1024", "128", "256", "512"}},
    {.name = "zrvthumb png after the picture", .words = {"zrvthumb", "--size", "128", "a.ZRV", ""}, .offered = kPngs},
    {.name = "zrvthumb nothing after the png", .words = {"zrvthumb", "a.ZRV", "f.png", ""}, .offered = {}},
    {.name = "zrvthumb options", .words = {"zrvthumb", "-"}, .offered = {"--help", "--size", "--version", "-h", "-s"}},
};

// Loads the program's completion as bash-completion does on first use, calls its function
// with the words, and prints what it offers, one a line.
const char kScript[] = R"(
source /usr/share/bash-completion/bash_completion || exit 3
cd "$1" && shift
_completion_loader "$1"
compspec=$(complete -p "$1") || exit 4
function=${compspec#*-F }
function=${function%% *}
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
for word in ${COMPREPLY[@]+"${COMPREPLY[@]}"}; do printf '%s\n' "$word"; done
)";

class BashCompletion : public testing::TestWithParam<Completion> {
protected:
    // One install and one directory of files for the suite.
    static void SetUpTestSuite() {
        install_ = new InstallPrefix;
        files_ = new TempDir;
        for (const std::string& f : kAll)
            if (f == "sub") mkdir(files_->file(f).c_str(), 0755);
            else write_file(files_->file(f), "");
    }
    static void TearDownTestSuite() {
        delete files_;
        delete install_;
    }
    static InstallPrefix* install_;
    static TempDir* files_;
};

InstallPrefix* BashCompletion::install_ = nullptr;
TempDir* BashCompletion::files_ = nullptr;

TEST_P(BashCompletion, OffersWhatTheProgramTakes) {
    const Completion& c = GetParam();
    if (c.words[0] == "pc98view" && !ZRVL_WITH_VIEWER) GTEST_SKIP() << "pc98view is not built";
    std::vector<std::string> args = {"-c", kScript, "bash", files_->path};
    args.insert(args.end(), c.words.begin(), c.words.end());
    // Only the install's completions, and none of the user's own.
    const ProcessResult r = run_process("/bin/bash", args,
                                        {.env = {{"XDG_DATA_DIRS", install_->path("share")},
                                                 {"BASH_COMPLETION_USER_DIR", files_->file("none")},
                                                 {"BASH_COMPLETION_USER_FILE", "/dev/null"}},
                                         .close_stdin = true});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> offered;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) offered.push_back(line);
    std::sort(offered.begin(), offered.end());
    std::vector<std::string> expected = c.offered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, BashCompletion, testing::ValuesIn(kCompletions), RowName());

}  // namespace
