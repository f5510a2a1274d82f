// Names and texts from outside as the tools show them, end to end: a file name, a path or
// a cell of the text screen holding escape sequences or control bytes reaches the terminal
// with every control as '?'; and output that cannot be written is an error.
#include "pc98/screen.h"
#include "support/child.h"
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// "{DIR}" in a text stands for the test's directory.
std::string in_dir(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find("{DIR}")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

// The first line of a text, without its line end.
std::string first_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

struct ShownNameCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string device = "";              // PC98_SCREEN, "{DIR}" for the directory; "" for the usual
    void (*setup)(const DeviceDir&) = nullptr;
    bool on_terminal = false;             // standard error a terminal, as the progress line needs
    std::string line;                     // the first line the program writes to standard error (on a
                                          // terminal, how the progress line begins)
};

const ShownNameCase kShownNameCases[] = {
    {.name = "zrvunpack_input_with_an_operating_system_command",
     .program = "zrvunpack",
     .args = {"bad\x1b]0;title\x07.ZRV"},
     .line = "zrvunpack: bad?]0;title?.ZRV: No such file or directory"},
    {.name = "zrvunpack_progress_line",
     .program = "zrvunpack",
     .args = {"x\x1b[2Jy.ZRV"},
     .setup = [](const DeviceDir& d) { write_file(d.dir.file("x\x1b[2Jy.ZRV"), tiny_zrv(0, 0, "abcd")); },
     .on_terminal = true,
     .line = "[1/1] x?[2Jy.ZRV: 1 picture so far, "},
    {.name = "zrvpack_input_with_an_eight_bit_control",
     .program = "zrvpack",
     .args = {"-o", "out.ZRV", "x\x9b.png"},  // neither UTF-8 nor code page 932: bytes, the control as '?'
     .line = "zrvpack: x?.png: No such file or directory"},
    {.name = "pc98screen_command_in_a_usage_error",
     .program = "pc98screen",
     .args = {"bogus\x1b[2J"},
     .line = "pc98screen: unknown command 'bogus?[2J'"},
    {.name = "pc98screen_png_path",
     .program = "pc98screen",
     .args = {"png", "no\x1b[31m/out.png"},
     .line = "pc98screen: no?[31m/out.png: cannot create a temporary file beside it: No such file or directory"},
    {.name = "pc98screen_device_path",
     .program = "pc98screen",
     .args = {"status"},
     .device = "{DIR}/none\x1b[1m/screen",
     .line = "pc98screen: screen device {DIR}/none?[1m/screen: cannot create: No such file or directory"},
    {.name = "magdsave_output",
     .program = "magdsave",
     .args = {"-s0,0,639,399", "no\x1b[1m/X.MAG"},
     .line = "magdsave: cannot write no?[1m/X.MAG: cannot create a temporary file beside it: No such file or directory"},
    {.name = "pngdsave_output",
     .program = "pngdsave",
     .args = {"-s0,0,639,399", "no\x9b" "1m/X.MAG"},
     .line = "pngdsave: cannot write no?1m/X.PNG: cannot create a temporary file beside it: No such file or directory"},
};

class ShownNames : public testing::TestWithParam<ShownNameCase> {};

TEST_P(ShownNames, ReachTheTerminalWithoutTheirControls) {
    const ShownNameCase& c = GetParam();
    DeviceDir place;
    if (c.setup) c.setup(place);
    ProcessOptions options = place.options();
    if (!c.device.empty()) options.env["PC98_SCREEN"] = in_dir(c.device, place.dir.path);
    std::string err;
    if (c.on_terminal) {
        TerminalProgram program;
        program.start(c.program, c.args, place.dir.path, options.env);
        program.finish();
        // The progress line's own steering: a return to the line's start and its clearing.
        err = program.out();
        for (const std::string own : {"\x1b[K", "\r"})
            for (size_t at; (at = err.find(own)) != std::string::npos;) err.erase(at, own.size());
        err = err.substr(0, c.line.size());
    } else {
        err = run_process(c.program, c.args, options).err;
    }
    EXPECT_EQ(first_line(err), in_dir(c.line, place.dir.path));
    for (const char control : {'\x1b', '\x07', '\x9b'}) EXPECT_EQ(err.find(control), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Tools, ShownNames, testing::ValuesIn(kShownNameCases), RowName());

// Cells that another program filled with control codes print as '?'.
TEST(TextScreenPrinted, ControlCodesInCellsShowAsQuestionMarks) {
    DeviceDir place;
    ScreenDevice& s = place.screen();
    const uint8_t codes[] = {0x1b, '[', '2', 'J', 0x07, '\n', 0x7f, 'x'};
    for (size_t i = 0; i < sizeof codes; ++i) s.text.cells[0][i].code = codes[i];
    const ProcessResult r = place.run("pc98screen", {"text"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(first_line(r.out), "?[2J???x");
}

// pc98screen with standard output on a full disk: exit code 1 and the reason.
TEST(OutputThatCannotBeWritten, IsAFailure) {
    for (const char* command : {"text", "status"}) {
        SCOPED_TRACE(command);
        const std::vector<std::string> args = {command};
        DeviceDir place;
        place.screen();
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        int err[2];
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        const pid_t pid = start_child([&] { exec_program("pc98screen", args, {{"PC98_SCREEN", place.device}}); },
                                      {.out = full, .err = err[1]});
        close(full), close(err[1]);
        std::string message;
        char buf[512];
        for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<size_t>(n));
        close(err[0]);
        const int status = finish_child(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_EQ(message, "pc98screen: standard output: No space left on device\n");
    }
}

}  // namespace
