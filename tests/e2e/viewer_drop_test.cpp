// Files dropped on the viewer's window, as a file manager drops them (XDND, spoken by a
// helper of the test's own): a .ZRV or .P file is shown as `zrvl -C -K FILE` shows it on
// the viewer's device, and a key typed in the window ends its wait; files dropped while
// one is shown wait their turn; a file of another kind is passed over with a line; a
// dropped disk image stands for its picture files.
#include "support/disk_images.h"
#include "support/screen_dump.h"
#include "support/viewer_desk.h"
#include "support/x_drop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

class ViewerDrop : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* sample : {"CARD.ZRV", "MIXED.P"})
            write_file(desk.dev.dir.file(sample), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/" + sample));
        ASSERT_TRUE(desk.open_viewer({"--scale", "1"}));
    }
    bool drop(const std::string& name) { return drop_file(desk.x.name(), desk.window, desk.dev.dir.file(name)); }
    // The visible planes and palette registers now.
    std::string dump() const { return desk.run("pc98screen", {"dump", "-"}).out; }
    // What `zrvl -C FILE` leaves on a device of its own.
    std::string shown_alone(const std::string& name) const {
        DeviceDir other;
        const ProcessResult r = other.run("zrvl", {"-C", desk.dev.dir.file(name)});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return other.run("pc98screen", {"dump", "-"}).out;
    }
};

TEST_F(ViewerDrop, APictureIsShownAndAKeyInTheWindowEndsItsWait) {
    ASSERT_TRUE(drop("CARD.ZRV"));
    EXPECT_TRUE(desk.title_says("showing CARD.ZRV", true));
    EXPECT_TRUE(desk.title_says("waiting for a key", true));
    EXPECT_EQ(dump(), shown_alone("CARD.ZRV"));
    // The window shows it, the loader's lines in front; the cursor's row blinks and is left out.
    const int cursor_top = desk.screen().text.cursor_row * kCellHeight;
    const RgbPicture shown = desk.screen_png({"--text"});
    EXPECT_TRUE(desk.window_shows(shown, 0, cursor_top));
    EXPECT_TRUE(desk.window_shows(shown, cursor_top + kCellHeight, kScreenHeight));
    desk.x.press(desk.window, {"space"});
    EXPECT_TRUE(desk.title_says("waiting for a key", false));
    EXPECT_TRUE(desk.title_says("showing", false));
    EXPECT_EQ(dump(), shown_alone("CARD.ZRV"));
}

// A .P file waits at each picture; the file dropped after it waits its turn.
TEST_F(ViewerDrop, FilesDroppedWhileOneIsShownWaitTheirTurn) {
    ASSERT_TRUE(drop("MIXED.P"));
    EXPECT_TRUE(desk.title_says("waiting for a key", true));
    ASSERT_TRUE(drop("CARD.ZRV"));
    EXPECT_TRUE(desk.title_says("showing MIXED.P (1 more dropped)", true));
    // MIXED.P waits after each of its three pictures, then once more after the file.
    for (int wait = 0; wait < 5 && desk.x.window_title(desk.window).find("showing CARD.ZRV") == std::string::npos;
         ++wait) {
        desk.x.press(desk.window, {"space"});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    EXPECT_TRUE(desk.title_says("showing CARD.ZRV", true));
    EXPECT_TRUE(desk.title_says("more dropped", false));
    EXPECT_TRUE(desk.title_says("waiting for a key", true));
    EXPECT_EQ(dump(), shown_alone("CARD.ZRV"));
    desk.x.press(desk.window, {"space"});
    EXPECT_TRUE(desk.title_says("showing", false));
}

TEST_F(ViewerDrop, AFileOfAnotherKindIsPassedOverWithALine) {
    write_file(desk.dev.dir.file("notes.txt"), "not a picture");
    const std::string before = dump();
    ASSERT_TRUE(drop("notes.txt"));
    EXPECT_TRUE(desk.title_says("notes.txt: not a .ZRV or .P file; not shown", true));
    EXPECT_TRUE(desk.title_says("showing", false));
    EXPECT_EQ(dump(), before);
    desk.x.press(desk.window, {"alt+q"});
    EXPECT_EQ(desk.viewer.finish(), 0);
    EXPECT_NE(desk.viewer.out().find("pc98view: " + desk.dev.dir.file("notes.txt") + ": not a .ZRV or .P file"),
              std::string::npos)
        << desk.viewer.out();
}

// A 2HD floppy image holding CARD.ZRV in a directory, and a text file.
TEST_F(ViewerDrop, ADiskImageStandsForItsPictureFiles) {
    const std::string card = read_file(desk.dev.dir.file("CARD.ZRV"));
    write_file(desk.dev.dir.file("GAME.HDM"),
               make_fat(desk.dev.dir, 1232, 1024, {"-F", "12"}, {{"README.TXT", "text"}, {"GAME/CARD.ZRV", card}}));
    write_file(desk.dev.dir.file("EMPTY.HDM"), make_fat(desk.dev.dir, 1232, 1024, {"-F", "12"}, {{"README.TXT", "text"}}));
    ASSERT_TRUE(drop("EMPTY.HDM"));
    EXPECT_TRUE(desk.title_says("EMPTY.HDM: a disk image without .ZRV or .P files; not shown", true));
    ASSERT_TRUE(drop("GAME.HDM"));
    EXPECT_TRUE(desk.title_says("showing CARD.ZRV", true));
    EXPECT_TRUE(desk.title_says("waiting for a key", true));
    EXPECT_EQ(dump(), shown_alone("CARD.ZRV"));
    desk.x.press(desk.window, {"space"});
    EXPECT_TRUE(desk.title_says("showing", false));
}

}  // namespace
