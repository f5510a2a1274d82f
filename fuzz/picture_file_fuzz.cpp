// A whole picture file through the per-image loop, on a screen that traps any change
// outside the planes and the palette registers.
//
// Input: four bytes of run settings, then the file.
//   0  bit 0: a .P file   bit 1: -K (key checks between .P pictures)   bit 2: -P alone
//   1  -Vn tone, 0..100 (byte % 101)   2  -Pn preset, 0..6 (byte % 7)
//   3  the key check that gives a break: 0 never, n the n-th
#include "fuzz/screen_trap.h"
#include "load/buffer_block.h"
#include "load/picture_loop.h"

#include <cstdint>
#include <cstdlib>

namespace {

int break_at = 0;  // the key check that gives a break, 0 for none
int checks = 0;    // key checks so far in this run

// The fuzzed keyboard: a break at the chosen check, else a key.
int fuzzed_key_check(void*) { return ++checks == break_at ? -1 : 0; }

// The information lines: taken, checked for their terminating zero by the reading.
void take_info(void*, const char* text) {
    volatile size_t length = 0;
    while (text[length]) length = length + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    Settings settings;
    settings.show_info = 1;
    settings.wait_key = (data[0] >> 1) & 1;
    settings.palette_off = (data[0] >> 2) & 1 ? -1 : 0;
    settings.tone = static_cast<int16_t>(data[1] % 101);
    settings.preset_number = static_cast<int16_t>(data[2] % 7);
    settings.write_palette_file = 0;  // no files
    const bool is_p_file = data[0] & 1;
    break_at = data[3];
    checks = 0;

    // The file as the loader holds it: the bytes in a block of their own, spare bytes behind.
    PictureInput input;
    if (!copy_into_buffer(input, data + 4, size - 4)) return 0;
    ScreenDevice& screen = fresh_trapped_screen();
    Picture picture;
    const PictureHooks hooks{.context = nullptr, .write_palette_file = nullptr, .print_info = take_info,
                             .key_check = fuzzed_key_check};
    const LoadOutcome outcome = show_pictures(settings, is_p_file, input, picture, screen, hooks);
    check_trapped_screen(screen);
    if (outcome != kLoadDone && outcome != kLoadBreak) std::abort();
    // The walk reads within the data and the spare bytes behind it.
    if (input.cursor < input.buffer || input.cursor > input.buffer + (size - 4) + kSpareBytes) std::abort();
    release_buffer(input);
    return 0;
}
