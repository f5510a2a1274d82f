// The host tools' command line conventions.
#include "command_line/command_line.h"

#include "base/version.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kVersionCode = 256;  // past every option letter

}  // namespace

void usage_error(const ToolUsage& tool, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n%s", tool.name, why.c_str(), tool.usage);
    std::exit(2);
}

void show_help(const ToolUsage& tool) {
    std::fputs(tool.usage, stdout);
    std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

void show_version(const ToolUsage& tool) {
    std::printf("%s %s\n", tool.name, ZRVL_VERSION);
    std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

OptionWalk::OptionWalk(int argc, char** argv, const ToolUsage& tool, const std::string& short_options,
                       std::vector<option> long_options)
    : argc_(argc), argv_(argv), tool_(tool), short_options_("-:" + short_options + "h"),
      long_options_(std::move(long_options)) {
    // "-": operands come back in order as code 1; ":": a missing value is told apart.
    long_options_.push_back({"help", no_argument, nullptr, 'h'});
    long_options_.push_back({"version", no_argument, nullptr, kVersionCode});
    long_options_.push_back({nullptr, 0, nullptr, 0});
    opterr = 0;
    optind = 0;  // a fresh walk
}

int OptionWalk::next() {
    if (options_done_) {
        if (optind >= argc_) return 0;
        value_ = argv_[optind++];
        return kOperand;
    }
    // The argument that getopt_long looks at now, for its refusals.
    const int index = optind == 0 ? 1 : optind;
    const int code = getopt_long(argc_, argv_, short_options_.c_str(), long_options_.data(), nullptr);
    switch (code) {
    case -1:
        options_done_ = true;  // the end, or "--": what follows is operands
        return next();
    case 'h':
        show_help(tool_);
    case kVersionCode:
        show_version(tool_);
    case '?':
    case ':':
        refuse(code, index);
    }
    value_ = optarg ? optarg : "";
    return code;
}

int OptionWalk::number(const char* option, int low, int high) const {
    int n = 0;
    const auto [end, failure] = std::from_chars(value_.data(), value_.data() + value_.size(), n);
    if (value_.empty() || failure != std::errc{} || end != value_.data() + value_.size() || n < low || n > high)
        usage_error(std::string(option) + " takes a number from " + std::to_string(low) + " to " + std::to_string(high));
    return n;
}

void OptionWalk::refuse(int code, int index) const {
    const std::string text = index < argc_ ? argv_[index] : "";
    if (text.rfind("--", 0) == 0) {
        const std::string name = text.substr(0, text.find('='));
        if (code == ':') usage_error("option '" + name + "' needs a value");
        // The long option the argument names: its whole name, or the only one it begins.
        const option* named = nullptr;
        int begun = 0;
        for (const option& o : long_options_) {
            if (!o.name) continue;
            const std::string full = std::string("--") + o.name;
            if (full == name) {
                named = &o, begun = 1;
                break;
            }
            if (full.rfind(name, 0) == 0) named = &o, ++begun;
        }
        if (begun > 1) usage_error("option '" + name + "' is ambiguous");
        if (begun == 1 && named->has_arg == no_argument && name.size() < text.size())
            usage_error(std::string("option '--") + named->name + "' takes no value");
        usage_error("unknown option '" + name + "'");
    }
    const std::string letter = std::string("-") + static_cast<char>(optopt);
    if (code == ':') usage_error("option '" + letter + "' needs a value");
    usage_error("unknown option '" + letter + "'");
}
