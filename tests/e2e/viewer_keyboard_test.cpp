// The whole keyboard in the viewer's window: each key of the machine's key table typed
// with xdotool arrives in the device's key buffer as its row says, a function key as its
// sequence of codes, and a key whose definition is empty as nothing at all.
#include "pc98/key_codes.h"
#include "support/row_name.h"
#include "support/viewer_desk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TypedKey {
    const char* name;
    const char* xdotool;  // the host key, as xdotool names it
    MachineKeyId key;     // the machine's key it stands for
};

class ViewerKeyTable : public ViewerTest, public testing::WithParamInterface<TypedKey> {};

// The key, then 'x' to mark the end of what it gave.
TEST_P(ViewerKeyTable, ArrivesInTheKeyBufferAsItsRowSays) {
    const TypedKey& c = GetParam();
    ASSERT_TRUE(desk.open_viewer({}));
    desk.x.press(desk.window, {c.xdotool, "x"});
    EXPECT_EQ(desk.keys_until('x'), std::string(machine_key_codes(c.key)) + "x");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewerKeyTable,
    testing::Values(TypedKey{"up", "Up", MK_UP}, TypedKey{"down", "Down", MK_DOWN}, TypedKey{"left", "Left", MK_LEFT},
                    TypedKey{"right", "Right", MK_RIGHT}, TypedKey{"home_is_home_clr", "Home", MK_HOME_CLR},
                    TypedKey{"page_down_is_roll_up", "Next", MK_ROLL_UP},
                    TypedKey{"page_up_is_roll_down", "Prior", MK_ROLL_DOWN}, TypedKey{"insert", "Insert", MK_INSERT},
                    TypedKey{"delete", "Delete", MK_DELETE}, TypedKey{"backspace", "BackSpace", MK_BACKSPACE},
                    TypedKey{"tab", "Tab", MK_TAB}, TypedKey{"escape", "Escape", MK_ESCAPE},
                    TypedKey{"enter", "Return", MK_ENTER}, TypedKey{"keypad_enter", "KP_Enter", MK_ENTER},
                    TypedKey{"pause_is_stop", "Pause", MK_STOP},
                    TypedKey{"f1", "F1", MK_F1}, TypedKey{"f2", "F2", MK_F2}, TypedKey{"f3", "F3", MK_F3},
                    TypedKey{"f4", "F4", MK_F4}, TypedKey{"f5", "F5", MK_F5}, TypedKey{"f6", "F6", MK_F6},
                    TypedKey{"f7", "F7", MK_F7}, TypedKey{"f8", "F8", MK_F8}, TypedKey{"f9", "F9", MK_F9},
                    TypedKey{"f10", "F10", MK_F10}),
    RowName());

}  // namespace
