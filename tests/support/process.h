// Running the project's executables from tests: arguments, environment, working
// directory and standard input in; exit code, standard output and error out.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ProcessResult {
    int exit_code = -1;   // the exit status, or 128 + signal number
    std::string out;      // standard output, byte for byte
    std::string err;      // standard error, byte for byte
};

struct ProcessOptions {
    std::string cwd{};                         // working directory; empty keeps the test's
    std::map<std::string, std::string> env{};  // variables set on top of the test's environment
    std::string input{};                       // bytes fed to standard input, then closed
    bool close_stdin = false;                  // no input at all: standard input is /dev/null
    bool output_unread = false;                // standard output a pipe that nobody reads
    bool unprivileged = false;                 // as user nobody when the tests run as root
    int time_limit = 60;                       // seconds, after which the program is killed
};

// Runs program (a path, or a name under build/bin) with the arguments, its signals as from
// a shell, and waits for it.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options = {});

// In a child process: replaces it by the program (a path, or a name under build/bin) with
// the arguments and the variables set on top of the environment; ends with 127 if it
// cannot be started.
[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env);

// build/bin/<name>
std::string bin_path(const std::string& name);

// A fresh directory under the test temp directory, removed with the object.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Whole-file helpers.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// An executable shell script: "#!/bin/sh" and the body.
void write_script(const std::string& path, const std::string& body);

// Sets the file's access and modification times `seconds` before now, as of a file left long ago.
void set_file_age(const std::string& path, int seconds);
