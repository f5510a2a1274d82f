// A whole picture file through the per-image loop, on a screen that traps any change
// outside the planes and the palette registers.
//
// Input: four bytes of run settings, then the file.
//   0  bit 0: a .P file   bit 1: -K (key checks between .P pictures)   bit 2: -P alone
//   1  -Vn tone, 0..100 (byte % 101)   2  -Pn preset, 0..6 (byte % 7)
//   3  the key check that gives a break: 0 never, n the n-th
#include "fuzz/screen_trap.h"
#include "load/picture_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

int break_at = 0;  // the key check that gives a break, 0 for none
int checks = 0;    // key checks so far in this run

// The fuzzed keyboard: a break at the chosen check, else a key.
int fuzzed_key_check() { return ++checks == break_at ? -1 : 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The information lines go nowhere; libFuzzer reports on standard error.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    Settings settings;
    settings.show_info = 1;
    settings.wait_key = (data[0] >> 1) & 1;
    settings.palette_off = (data[0] >> 2) & 1 ? -1 : 0;
    settings.tone = static_cast<int16_t>(data[1] % 101);
    settings.preset_number = static_cast<int16_t>(data[2] % 7);
    settings.write_palette_file = 0;  // no files
    LoadState state;
    state.is_p_file = data[0] & 1;
    break_at = data[3];
    checks = 0;

    // fmemopen cannot open an empty buffer; an empty file reads from /dev/null.
    FILE* file = size > 4 ? fmemopen(const_cast<uint8_t*>(data + 4), size - 4, "rb") : std::fopen("/dev/null", "rb");
    if (!file) return 0;
    ScreenDevice& screen = fresh_trapped_screen();
    const int result = load_picture_file(settings, state, screen, file, fuzzed_key_check);
    check_trapped_screen(screen);
    if (result != 0 && result != -1) std::abort();
    if (state.buffer) std::abort();  // the buffer is released
    return 0;
}
