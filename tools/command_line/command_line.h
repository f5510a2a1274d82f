// The host tools' command line, one set of conventions for all of them: options through
// getopt_long, so that a long option takes its value as "--opt=value" or "--opt value" and a
// short one as "-o value" or "-ovalue"; --help and -h print the usage on standard output and
// --version prints "NAME VERSION", both ending the program with code 0; a usage error
// prints "NAME: what is wrong" and the usage on standard error and ends it with code 2.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

struct ToolUsage {
    const char* name;   // the program's name, as messages and --version show it
    const char* usage;  // the usage text, "usage: NAME ..." first
};

// Prints "NAME: why" and the usage on standard error and exits with code 2.
[[noreturn]] void usage_error(const ToolUsage& tool, const std::string& why);

// Prints the usage on standard output and exits with code 0.
[[noreturn]] void show_help(const ToolUsage& tool);

// Prints "NAME VERSION" on standard output and exits with code 0.
[[noreturn]] void show_version(const ToolUsage& tool);

// What OptionWalk::next gives for an operand, in command-line order.
constexpr int kOperand = 1;

// Walks the arguments in their order, options and operands as they stand ("--" ends the
// options, "-" alone is an operand); --help, -h and --version are answered on the way, and
// an unknown option, a missing value or a value given to a flag is a usage error.
class OptionWalk {
public:
    // `short_options` and `long_options` as for getopt_long, without help and version.
    OptionWalk(int argc, char** argv, const ToolUsage& tool, const std::string& short_options,
               std::vector<option> long_options = {});

    // The next option's code (its letter, or the long option's val), kOperand for an
    // operand, or 0 after the last argument.
    int next();

    // The current option's value, or the operand.
    const std::string& value() const { return value_; }
    // The current option's value as a whole number from low to high, or a usage error
    // that names the option.
    int number(const char* option, int low, int high) const;

    // A usage error of this program.
    [[noreturn]] void usage_error(const std::string& why) const { ::usage_error(tool_, why); }

private:
    // The usage error for the argument getopt_long refused.
    [[noreturn]] void refuse(int code, int index) const;

    int argc_;
    char** argv_;
    ToolUsage tool_;
    std::string short_options_;
    std::vector<option> long_options_;
    std::string value_;
    bool options_done_ = false;
};
