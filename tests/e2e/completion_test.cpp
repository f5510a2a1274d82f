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
    {"zrvl pictures in any case", {"zrvl", ""}, kPictures},
    {"zrvl options", {"zrvl", "-"}, {"-?", "-C", "-E", "-H", "-I", "-K", "-M", "-P", "-R", "-T", "-V"}},
    {"zrvl option in lower case", {"zrvl", "-m"}, {"-M"}},
    {"zrvl presets", {"zrvl", "-p"}, {"-p", "-p0", "-p1", "-p2", "-p3", "-p4", "-p5", "-p6"}},
    {"zrvl savers", {"zrvl", "-Ep"}, {"-Epngdsave"}},
    {"zrvl pictures after options", {"zrvl", "-I", "-K", "c"}, {"c.Zrv"}},
    {"zrvunpack pictures", {"zrvunpack", "-q", ""}, kPictures},
    {"zrvunpack output directory", {"zrvunpack", "-o", ""}, {"sub"}},
    {"zrvunpack presets", {"zrvunpack", "-P", ""}, {"0", "1", "2", "3", "4", "5", "6"}},
    {"zrvunpack options",
     {"zrvunpack", "-"},
     {"--columns=", "--help", "--info", "--json", "--name=", "--parts", "--screens", "--sheet=", "--shrink=", "--stops",
      "--version", "-P", "-V", "-h", "-o", "-q"}},
    {"zrvunpack sheet", {"zrvunpack", "--sheet", ""}, kPngs},
    {"zrvunpack sheet joined", {"zrvunpack", "--sheet=f"}, {"f.png"}},
    {"zrvpack pngs", {"zrvpack", ""}, kPngs},
    {"zrvpack kinds", {"zrvpack", "--kind", ""}, {"beta", "raw", "zrv", "zrv-nopal"}},
    {"zrvpack kind joined", {"zrvpack", "--kind=z"}, {"zrv", "zrv-nopal"}},
    {"zrvpack placement", {"zrvpack", "--at", ""}, {"png"}},
    {"zrvpack manifests", {"zrvpack", "--manifest", ""}, {"I.JSON", "h.json", "sub"}},
    {"zrvpack manifest joined", {"zrvpack", "--manifest=h"}, {"h.json"}},
    {"zrvpack output", {"zrvpack", "f.png", "-o", ""}, kPictures},
    {"zrvpack options",
     {"zrvpack", "--"},
     {"--allow-outside", "--at=", "--help", "--kind=", "--manifest=", "--palette-from-png", "--palette=", "--remap=",
      "--version"}},
    {"zrvpack palette files", {"zrvpack", "--palette", ""}, {"G.PNG", "f.png", "j.gpl", "sub"}},
    {"zrvpack palette presets", {"zrvpack", "--palette=pre"},
     {"preset:0", "preset:1", "preset:2", "preset:3", "preset:4", "preset:5", "preset:6"}},
    {"zrvpack remap", {"zrvpack", "--remap", ""}, {"nearest"}},
    {"zrvpack-draw pictures", {"zrvpack-draw", "tile"}, {"tile0", "tile1", "tile2", "tile3", "tile4"}},
    {"zrvpack-draw output", {"zrvpack-draw", "card", ""}, kPngs},
    {"zrvpack-draw nothing more", {"zrvpack-draw", "card", "x.png", ""}, {}},
    {"magdsave area first", {"magdsave", ""}, {"--help", "--version", "-h", "-s"}},
    {"magdsave names of palette files", {"magdsave", "-s0,0,639,399", ""}, {"K.MAG", "old.mag", "sub"}},
    {"pngdsave as magdsave", {"pngdsave", "-s0,0,7,7", "K"}, {"K.MAG"}},
    {"pc98screen commands",
     {"pc98screen", ""},
     {"--help", "--version", "-h", "dump", "key", "load", "machine", "png", "reset", "status", "text"}},
    {"pc98screen png file", {"pc98screen", "png", ""}, kPngs},
    {"pc98screen png options", {"pc98screen", "png", "--"}, {"--aspect", "--scale", "--text"}},
    {"pc98screen scales", {"pc98screen", "png", "--scale", ""}, {"1", "2", "3", "4", "5", "6", "7", "8"}},
    {"pc98screen scale joined", {"pc98screen", "png", "--scale=1"}, {"1"}},
    {"pc98screen machine kinds", {"pc98screen", "machine", ""}, {"hires", "normal"}},
    {"pc98screen load any file", {"pc98screen", "load", ""}, kAll},
    {"pc98screen status nothing more", {"pc98screen", "status", ""}, {}},
    {"pc98screen key code", {"pc98screen", "key", "--c"}, {"--code"}},
    {"pc98screen key text is the user's", {"pc98screen", "key", ""}, {}},
    {"pc98view once png", {"pc98view", "--once", ""}, kPngs},
    {"pc98view options",
     {"pc98view", "--"},
     {"--aspect", "--fullscreen", "--help", "--no-aspect", "--once", "--scale", "--version"}},
    {"pc98view scales", {"pc98view", "--scale", ""}, {"1", "2", "3", "4", "5", "6", "7", "8"}},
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
