// Virtual PC-9801 screen: graphics planes, palette registers, display state, the text
// screen and the key buffer.
//
// The screen is one record mapped from a shared device file (see device_file.h), so
// that it outlives the program as the real screen does. Each plane is stored with
// 65,536 bytes: every 16-bit plane offset lands inside its own plane. Offsets
// 0..31,999 are the visible 640 x 400 picture; 32,000..65,535 are off-screen memory
// that keeps what is written there and is never shown.
#pragma once

#include "base/palette.h"
#include "pc98/key_queue.h"
#include "pc98/text_screen.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The 640 x 400 screen: 80 bytes a line, bit 7 of a byte its leftmost pixel.
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;
inline constexpr int kLineBytes = kScreenWidth / 8;
inline constexpr int kPlaneCount = 4;
inline constexpr int kPlaneVisibleBytes = kLineBytes * kScreenHeight;
inline constexpr int kPlaneStorageBytes = 65536;
inline constexpr int kPaletteRegisters = 16;

// Graphic charger modes (port 7Ch): off, or on as tile write (TDW) or read-modify-write
// (RMW), with any of planes 0..3 left alone (GC_RMW | GC_B masks plane 0, and so on).
enum GrcgMode : uint8_t {
    GC_OFF = 0x00,
    GC_B = 0x01,  // plane 0 (blue) left alone
    GC_R = 0x02,  // plane 1 (red)
    GC_G = 0x04,  // plane 2 (green)
    GC_E = 0x08,  // plane 3 (intensity)
    GC_READ_MODIFY_WRITE = 0x40,
    GC_ON = 0x80,
    GC_TDW = GC_ON,
    GC_RMW = GC_ON | GC_READ_MODIFY_WRITE,
};
inline constexpr GrcgMode operator|(GrcgMode a, GrcgMode b) { return static_cast<GrcgMode>(uint8_t{a} | uint8_t{b}); }

inline constexpr char kScreenMagic[8] = {'P', 'C', '9', '8', 'S', 'C', 'R', 'N'};
inline constexpr uint32_t kScreenVersion = 2;

struct ScreenDevice {
    char magic[8];          // kScreenMagic
    uint32_t version;       // kScreenVersion
    uint32_t size;          // sizeof(ScreenDevice)
    uint8_t hires;          // machine kind: 0 normal, 1 high-resolution
    uint8_t analog_mode;    // 1 after analog_mode_on (16-colour analog palette)
    uint8_t mode_640x400;   // 1 after graphics_set_640x400
    uint8_t graphics_on;    // 1 after graphics_display_on
    uint8_t text_hidden;    // 1 after text_screen_off, 0 after text_screen_on
    uint8_t grcg_mode;      // graphic charger mode register (port 7Ch)
    uint8_t grcg_tile[4];   // charger tile registers of planes 0..3 (port 7Eh)
    uint8_t grcg_tile_next; // which tile the next tile write sets
    uint8_t reserved0[3];
    uint8_t palette[kPaletteRegisters][3]; // raw bytes last written: red, green, blue
    uint8_t reserved1[16];
    uint8_t planes[kPlaneCount][kPlaneStorageBytes];
    // Version 2 added what follows; a version-1 device is the part above, byte for byte.
    KeyQueue keys;          // keys typed on the machine, waiting to be read
    uint32_t key_waiter;    // process id of a program waiting for a key, 0 when none
    uint32_t key_waits;     // key waits begun so far; only ever rises (0 in devices made before it)
    TextScreen text;
};

// The size of a version-1 device: everything before the key buffer.
inline constexpr size_t kScreenVersion1Bytes = offsetof(ScreenDevice, keys);

// Sets the power-on state: header filled in, planes, registers and key buffer zero, the
// text screen blank with its cursor and function-key row shown. The header is never
// cleared on the way.
void screen_power_on(ScreenDevice& s);

// Stores a byte at a plane's offset; shown at once. The charger is off whenever
// pictures are drawn, so this is the plain CPU store.
inline void plane_write_byte(ScreenDevice& s, int16_t plane, uint16_t offset, uint8_t byte) {
    s.planes[plane & 3][offset] = byte;
}
// Stores n bytes at a plane's offsets from offset on, as a string move does; the run
// ends at the end of the plane's storage (the caller takes any wrap to offset 0).
inline void plane_write_run(ScreenDevice& s, int16_t plane, uint16_t offset, const uint8_t* bytes, int n) {
    const int room = kPlaneStorageBytes - offset;
    std::memcpy(&s.planes[plane & 3][offset], bytes, static_cast<size_t>(n < room ? n : room));
}
// Stores `byte` at n of a plane's offsets from offset on, as a string store does; the run
// ends at the end of the plane's storage.
inline void plane_fill_run(ScreenDevice& s, int16_t plane, uint16_t offset, uint8_t byte, int n) {
    const int room = kPlaneStorageBytes - offset;
    std::memset(&s.planes[plane & 3][offset], byte, static_cast<size_t>(n < room ? n : room));
}
// Stores N bytes, a count fixed when compiled (a tile line's 14), at a plane's offsets from
// offset on, so the store is a few plain moves; as plane_write_run, it ends at the end of
// the plane's storage.
template <int N>
inline void plane_write_line(ScreenDevice& s, int16_t plane, uint16_t offset, const uint8_t* bytes) {
    uint8_t* to = &s.planes[plane & 3][offset];
    if (offset <= kPlaneStorageBytes - N) {
        std::memcpy(to, bytes, N);
    } else {
        std::memcpy(to, bytes, static_cast<size_t>(kPlaneStorageBytes - offset));
    }
}
// Loads the byte at a plane's offset.
inline uint8_t plane_read_byte(const ScreenDevice& s, int16_t plane, uint16_t offset) {
    return s.planes[plane & 3][offset];
}
// A 16-bit CPU store at a plane's offset: two bytes, each through the graphic charger when it is on.
void plane_write_word(ScreenDevice& s, int16_t plane, uint16_t offset, uint16_t word);

// Sets palette entry n (0..15) to the raw red, green, blue bytes; effective at once.
void palette_set_entry(ScreenDevice& s, int n, uint8_t red, uint8_t green, uint8_t blue);
// Sets all 16 palette entries, 0 to 15 in order, to the palette's bytes as they are.
void write_palette_registers(ScreenDevice& s, const Palette& palette);
// The palette registers' raw bytes as a palette.
Palette read_palette_registers(const ScreenDevice& s);
// True on a high-resolution machine, which cannot show this screen mode.
bool is_hires_machine(const ScreenDevice& s);
// Switches to the 16-colour analog palette.
void analog_mode_on(ScreenDevice& s);
// Shows all 400 lines in colour.
void graphics_set_640x400(ScreenDevice& s);
// Switches the graphics display on.
void graphics_display_on(ScreenDevice& s);
// Hides the text screen.
void text_screen_off(ScreenDevice& s);
// Shows the text screen again.
void text_screen_on(ScreenDevice& s);
// Writes the charger's mode register; the next four tile writes set planes 0..3.
void grcg_set_mode(ScreenDevice& s, GrcgMode mode);
// Writes the next tile register in turn.
void grcg_set_tile(ScreenDevice& s, uint8_t tile);
