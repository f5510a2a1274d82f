// A running viewer follows the device path: when the file it shows is removed, or replaced
// by another device, it moves to the device the path names within a second or so, so that
// keys typed in the window reach the new device and the window shows it.
#include "support/row_name.h"
#include "support/viewer_desk.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Replacement {
    const char* name;
    void (*replace)(const ViewerDesk& desk);
};

class ViewerFollowsThePath : public ViewerTest, public testing::WithParamInterface<Replacement> {};

TEST_P(ViewerFollowsThePath, KeysReachTheNewDeviceAndTheWindowShowsIt) {
    desk.screen();  // the old device, mapped by the test
    ASSERT_TRUE(desk.open_viewer({"--scale", "1"}));
    GetParam().replace(desk);
    std::string error;
    ScreenDevice* now = map_device_file(desk.dev.device, error);
    ASSERT_NE(now, nullptr) << error;
    ASSERT_NE(now, &desk.screen());
    // The new device shows something the old one does not.
    now->graphics_on = 1;
    palette_set_entry(*now, 0, 15, 15, 15);
    int arrived = -1;
    for (auto end = Clock::now() + std::chrono::seconds(5); arrived < 0 && Clock::now() < end;) {
        desk.x.press(desk.window, {"x"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        arrived = key_queue_take(now->keys);
    }
    EXPECT_EQ(arrived, 'x');
    EXPECT_TRUE(desk.window_shows(desk.screen_png({"--text"}), 0, 16 * 20));
    munmap(now, sizeof(ScreenDevice));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ViewerFollowsThePath,
    testing::Values(Replacement{"removed_and_made_again",
                                [](const ViewerDesk& desk) {
                                    ASSERT_EQ(unlink(desk.dev.device.c_str()), 0);
                                    ASSERT_EQ(desk.run("pc98screen", {"reset"}).exit_code, 0);
                                }},
                    Replacement{"replaced_by_a_rename",
                                [](const ViewerDesk& desk) {
                                    const std::string other = desk.dev.dir.file("other.dev");
                                    ASSERT_EQ(run_process("pc98screen", {"reset"},
                                                          {.env = {{"PC98_SCREEN", other}}, .close_stdin = true})
                                                  .exit_code,
                                              0);
                                    ASSERT_EQ(std::rename(other.c_str(), desk.dev.device.c_str()), 0);
                                }},
                    Replacement{"removed_and_made_by_the_viewer", [](const ViewerDesk& desk) {
                                    ASSERT_EQ(unlink(desk.dev.device.c_str()), 0);
                                    for (auto end = Clock::now() + std::chrono::seconds(5);
                                         !file_exists(desk.dev.device) && Clock::now() < end;)
                                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                    ASSERT_TRUE(file_exists(desk.dev.device));
                                }}),
    RowName());

}  // namespace
