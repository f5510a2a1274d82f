// The device changed by another program while this one works on it: the cursor moved
// under the text screen's writer and under the drawing of the text layer (each run
// thousands of times against a thread that plays the other program), and a reset between a
// typist's claim of a key's slot and its store (played step by step).
#include "pc98/screen.h"
#include "render/screen_picture.h"
#include "support/cursor_mover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A text screen with room for 256 rows behind it, so that a write to any row a cursor
// byte can name lands inside the record, where it shows.
struct RoomyTextScreen {
    TextScreen t;
    TextCell beyond[256 - kTextRows][kTextColumns];
};

constexpr TextCell kUntouched = {0xBEEF, 0x5A, 0x77};

TEST(DeviceRaces, TextScreenWriterStaysInsideTheCellsWhileTheCursorIsMoved) {
    auto screen = std::make_unique<RoomyTextScreen>();
    text_screen_power_on(screen->t);
    for (auto& row : screen->beyond)
        for (TextCell& cell : row) cell = kUntouched;
    const std::string text = "\"CARD.ZRV\"\nType     : zrv\tSize     : 640 * 400\n\x82\xa0\x1b[>1l" + std::string(90, 'x');
    {
        CursorMover mover(screen->t);
        ConsoleParser parser{};
        for (int i = 0; i < 20000; ++i) text_screen_write(screen->t, parser, text.data(), text.size());
    }
    int written_outside = 0;
    for (const auto& row : screen->beyond)
        for (const TextCell& cell : row)
            written_outside += cell.code != kUntouched.code || cell.attribute != kUntouched.attribute;
    EXPECT_EQ(written_outside, 0);
}

TEST(DeviceRaces, TextLayerIsDrawnInsideThePictureWhileTheCursorIsMoved) {
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    const GlyphFont font;
    const PictureLayers layers{.black_while_graphics_off = false, .text = &font, .blink = {}};
    // Lines for all 256 rows a cursor byte can name; those past the picture must stay as they are.
    constexpr size_t kPictureBytes = static_cast<size_t>(kScreenWidth) * kScreenHeight;
    constexpr uint8_t kUntouchedPixel = 0xEE;
    std::vector<uint8_t> pixels(static_cast<size_t>(kScreenWidth) * kCellHeight * 256, kUntouchedPixel);
    {
        CursorMover mover(s->text);
        for (int i = 0; i < 2000; ++i) draw_text_rows(*s, layers, 0, kTextRows, pixels.data());
    }
    size_t drawn_outside = 0;
    for (size_t i = kPictureBytes; i < pixels.size(); ++i) drawn_outside += pixels[i] != kUntouchedPixel;
    EXPECT_EQ(drawn_outside, 0u);
}

// A reset while a program is between claiming a key's slot and filling it: the key, stored
// after the reset, must never come out, however the counters stand then. The program's
// store is played here as key_queue_put makes it: slot n % 16 holds key n as
// (n + 1) << 8 | code.
TEST(DeviceRaces, AKeyStoredAcrossAResetIsNeverHandedOut) {
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    KeyQueue& q = s->keys;
    for (uint8_t code : {'a', 'b', 'c'}) ASSERT_TRUE(key_queue_put(q, code));
    std::string read;
    for (int key; (key = key_queue_take(q)) >= 0;) read += static_cast<char>(key);
    ASSERT_EQ(read, "abc");

    const uint32_t stalled = __atomic_fetch_add(&q.claimed, 1, __ATOMIC_SEQ_CST);  // a typist claims a slot
    screen_power_on(*s);                                                            // another program resets
    __atomic_store_n(&q.slots[stalled % kKeyQueueLength], (uint64_t{stalled} + 1) << 8 | 'x', __ATOMIC_RELEASE);
    for (uint8_t code : {'d', 'e', 'f'}) ASSERT_TRUE(key_queue_put(q, code));
    read.clear();
    for (int key; (key = key_queue_take(q)) >= 0;) read += static_cast<char>(key);
    __atomic_fetch_add(&q.claimed, 1, __ATOMIC_SEQ_CST);  // the next typist claims its slot
    for (int key; (key = key_queue_take(q)) >= 0;) read += static_cast<char>(key);
    EXPECT_EQ(read, "def");
}

}  // namespace
