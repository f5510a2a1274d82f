// The machine operations of the virtual screen: charger, palette registers, display switches.
#include "pc98/screen.h"

#include <cstddef>
#include <cstring>

// The device file is this record byte for byte; its size is part of the format.
static_assert(sizeof(ScreenDevice) == 270392, "screen device layout changed");
static_assert(kScreenVersion1Bytes == 262240, "a version-1 device must stay a prefix of this one");
static_assert(offsetof(ScreenDevice, keys) % 8 == 0, "the key buffer's slots are 64-bit atomics");
static_assert(sizeof(ScreenDevice::palette) == kPaletteBytes, "the registers hold one palette");

// The header is written first and never cleared, so that a program starting at any
// moment of a reset still sees a screen device. The key buffer is emptied through its own
// counters, which only ever move forward while other programs type and read keys: zeroing
// them under those programs would hand out keys read before once again. The count of key
// waits goes on across a reset, so that a script watching it never sees it fall.
void screen_power_on(ScreenDevice& s) {
    std::memcpy(s.magic, kScreenMagic, sizeof s.magic);
    s.version = kScreenVersion;
    s.size = sizeof(ScreenDevice);
    constexpr size_t header = offsetof(ScreenDevice, hires), keys = offsetof(ScreenDevice, keys);
    std::memset(reinterpret_cast<char*>(&s) + header, 0, keys - header);
    key_queue_flush(s.keys);
    __atomic_store_n(&s.key_waiter, 0u, __ATOMIC_SEQ_CST);  // a program still waiting names itself again
    text_screen_power_on(s.text);
}

// One CPU byte store: with the charger on it reaches every unmasked plane instead of
// the addressed one, as a tile write (TDW) or a read-modify-write (RMW).
static void cpu_store_byte(ScreenDevice& s, int16_t plane, uint16_t offset, uint8_t byte) {
    const uint8_t mode = s.grcg_mode;
    if (!(mode & GC_ON)) {
        plane_write_byte(s, plane, offset, byte);
        return;
    }
    for (int p = 0; p < kPlaneCount; ++p) {
        if (mode & (1 << p)) continue;
        uint8_t& cell = s.planes[p][offset];
        const uint8_t tile = s.grcg_tile[p];
        cell = (mode & GC_READ_MODIFY_WRITE) ? static_cast<uint8_t>((cell & ~byte) | (tile & byte)) : tile;
    }
}

void plane_write_word(ScreenDevice& s, int16_t plane, uint16_t offset, uint16_t word) {
    cpu_store_byte(s, plane, offset, static_cast<uint8_t>(word & 0xFF));
    cpu_store_byte(s, plane, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(word >> 8));
}

void palette_set_entry(ScreenDevice& s, int n, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* entry = s.palette[n & (kPaletteRegisters - 1)];
    entry[0] = red;
    entry[1] = green;
    entry[2] = blue;
}

void write_palette_registers(ScreenDevice& s, const Palette& palette) {
    for (int n = 0; n < kPaletteEntries; ++n)
        palette_set_entry(s, n, palette.rgb[3 * n], palette.rgb[3 * n + 1], palette.rgb[3 * n + 2]);
}

Palette read_palette_registers(const ScreenDevice& s) {
    Palette palette;
    std::memcpy(palette.rgb, s.palette, sizeof palette.rgb);
    return palette;
}

bool is_hires_machine(const ScreenDevice& s) { return s.hires != 0; }

void analog_mode_on(ScreenDevice& s) { s.analog_mode = 1; }

void graphics_set_640x400(ScreenDevice& s) { s.mode_640x400 = 1; }

void graphics_display_on(ScreenDevice& s) { s.graphics_on = 1; }

void text_screen_off(ScreenDevice& s) { s.text_hidden = 1; }

void text_screen_on(ScreenDevice& s) { s.text_hidden = 0; }

void grcg_set_mode(ScreenDevice& s, GrcgMode mode) {
    s.grcg_mode = mode;
    s.grcg_tile_next = 0;
}

// Tile writes cycle through planes 0..3, as the charger's tile counter does.
void grcg_set_tile(ScreenDevice& s, uint8_t tile) {
    s.grcg_tile[s.grcg_tile_next & 3] = tile;
    s.grcg_tile_next = static_cast<uint8_t>((s.grcg_tile_next + 1) & 3);
}
