// Eye of GNOME (Debian's eog) as a person starts it, on a picture file named on its
// command line: under an X server of the test's own and a session bus of its own, with
// the installed file types and GdkPixbuf module, its window shows the screen `zrvl -C
// FILE` leaves, pixel for pixel, at 100 %.
#include "support/child.h"
#include "support/desktop_home.h"
#include "support/loader_screen.h"
#include "support/process.h"
#include "support/x_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// True when `part` stands somewhere in `whole`, pixel for pixel.
bool shows(const RgbPicture& whole, const RgbPicture& part) {
    for (int top = 0; top + part.height <= whole.height; ++top)
        for (int left = 0; left + part.width <= whole.width; ++left) {
            bool same = true;
            for (int y = 0; y < part.height && same; ++y)
                for (int x = 0; x < part.width && same; ++x) same = whole.at(left + x, top + y) == part.at(x, y);
            if (same) return true;
        }
    return false;
}

TEST(ImageViewer, EyeOfGnomeOpensAZrvFileAsTheScreenTheLoaderLeaves) {
    if (*ZRVL_ASAN_RUNTIME)
        GTEST_SKIP() << "with the ASan runtime preloaded, eog hangs as it starts, before any picture (in a library "
                        "constructor of libpeas, in glibc's bindtextdomain); Python and gdk-pixbuf-thumbnailer take "
                        "the sanitized module there";
    ASSERT_TRUE(file_exists("/usr/bin/eog")) << "scripts/setup installs eog";
    const std::string picture = ZRVL_SOURCE_DIR "/samples/LANDSCAP.ZRV";
    const RgbPicture expected = loader_screen(picture);
    DesktopHome desktop;
    XDisplay x;
    ASSERT_TRUE(x.ok()) << "no X server";
    std::map<std::string, std::string> env = desktop.env();
    env["DISPLAY"] = x.name();
    const int log = open(desktop.home.file("eog.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // In a process group of its own, so that the viewer and its bus end with it.
    const pid_t eog = start_child(
        [&] {
            setpgid(0, 0);
            exec_program("/usr/bin/dbus-run-session", {"--", "/usr/bin/eog", picture}, env);
        },
        {.in = -1, .out = log, .err = log});
    close(log);
    ASSERT_GT(eog, 0);

    const std::string window = x.find_window("^LANDSCAP\\.ZRV$");
    bool shown = false;
    for (auto end = Clock::now() + std::chrono::seconds(15); !window.empty() && !shown && Clock::now() < end;) {
        shown = shows(x.capture(window), expected);
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(window.empty()) << "no window: " << read_file(desktop.home.file("eog.log"));
    EXPECT_TRUE(shown) << read_file(desktop.home.file("eog.log"));
    if (!window.empty()) x.close(window);
    if (finish_child(eog, 10) == -1) kill(-eog, SIGKILL);
}

}  // namespace
