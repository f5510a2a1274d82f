// Key codes of the machine's keyboard as its MS-DOS console gives them to a program.
//
// Keys that type a character give its code page 932 code, Ctrl+letter 1..26. The keys
// below type none; by default (before a program sets keys of its own through INT DCh)
// the console gives each the codes of its row, in order, as that many keys: the cursor
// keys as the console's own cursor-moving control codes, Insert and Delete and F1..F10
// as ESC and a letter, and nothing at all for Roll Up and Roll Down, whose definitions
// start empty. Backspace, Tab, Escape and Enter give their ASCII codes. STOP is the
// machine's break key: the console takes it as Ctrl+C (FreeDOS(98), nec98/kernel/break.c,
// reads a pressed STOP as the break code), so a program that ignores the break interrupt
// reads it at its key checks as code 3, as the loader does.
//
// Sources, each row in both: the FreeDOS(98) kernel's console key table
// (nec98/kernel/keytbl98.asm, the definitions of function and editor keys and the codes
// they are replaced by) and DOSBox-X's PC-98 console (src/ints/bios.cpp,
// pc98_func_key_escapes_default and pc98_editor_key_escapes_default). They differ on
// HOME/CLR alone: FreeDOS(98) gives 1Ah, the console's clear-screen code (the key is
// labelled CLR), where DOSBox-X leaves it empty; the row follows the former.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr uint8_t kBreakCode = 0x03;  // Ctrl+C and STOP, the break

// The keys of the machine's keyboard that type no character.
enum MachineKeyId : uint8_t {
    MK_UP,
    MK_DOWN,
    MK_LEFT,
    MK_RIGHT,
    MK_HOME_CLR,
    MK_ROLL_UP,
    MK_ROLL_DOWN,
    MK_INSERT,
    MK_DELETE,
    MK_BACKSPACE,
    MK_TAB,
    MK_ESCAPE,
    MK_ENTER,
    MK_STOP,
    MK_F1,
    MK_F2,
    MK_F3,
    MK_F4,
    MK_F5,
    MK_F6,
    MK_F7,
    MK_F8,
    MK_F9,
    MK_F10,
    MK_COUNT,
};

struct MachineKey {
    MachineKeyId id;
    std::string_view name;   // its name for scripts (`pc98screen key --name NAME`)
    std::string_view codes;  // what the console gives, in order; empty: nothing
};

// One row a key, in the order of MachineKeyId.
inline constexpr MachineKey kMachineKeys[MK_COUNT] = {
    {MK_UP, "up", "\x0B"},
    {MK_DOWN, "down", "\x0A"},
    {MK_LEFT, "left", "\x08"},
    {MK_RIGHT, "right", "\x0C"},
    {MK_HOME_CLR, "home", "\x1A"},
    {MK_ROLL_UP, "roll-up", ""},
    {MK_ROLL_DOWN, "roll-down", ""},
    {MK_INSERT, "insert", "\x1B" "P"},
    {MK_DELETE, "delete", "\x1B" "D"},
    {MK_BACKSPACE, "backspace", "\x08"},
    {MK_TAB, "tab", "\x09"},
    {MK_ESCAPE, "escape", "\x1B"},
    {MK_ENTER, "enter", "\x0D"},
    {MK_STOP, "stop", "\x03"},
    {MK_F1, "f1", "\x1B" "S"},
    {MK_F2, "f2", "\x1B" "T"},
    {MK_F3, "f3", "\x1B" "U"},
    {MK_F4, "f4", "\x1B" "V"},
    {MK_F5, "f5", "\x1B" "W"},
    {MK_F6, "f6", "\x1B" "E"},
    {MK_F7, "f7", "\x1B" "J"},
    {MK_F8, "f8", "\x1B" "P"},
    {MK_F9, "f9", "\x1B" "Q"},
    {MK_F10, "f10", "\x1B" "Z"},
};

// The codes a key gives.
inline constexpr std::string_view machine_key_codes(MachineKeyId key) { return kMachineKeys[key].codes; }

// The row of a key's name, or nullptr when no key has that name.
inline constexpr const MachineKey* machine_key_named(std::string_view name) {
    for (const MachineKey& key : kMachineKeys)
        if (key.name == name) return &key;
    return nullptr;
}

// Every row stands at its own key's place.
inline constexpr bool machine_keys_in_order() {
    for (int n = 0; n < MK_COUNT; ++n)
        if (kMachineKeys[n].id != n) return false;
    return true;
}
static_assert(machine_keys_in_order());
