// Keys typed in the window: the machine's key codes, and the viewer's own commands on Alt.
#pragma once

#include <SDL.h>

#include <string>

enum ViewerCommand {
    VC_NONE,
    VC_ASPECT,       // Alt+A: square pixels or the 4:3 stretch
    VC_TEXT_LAYER,   // Alt+T: the text layer shown or hidden
    VC_RECORD,       // Alt+R: a recording started or ended
    VC_SCALE,        // Alt+1..Alt+4
    VC_SNAPSHOT,     // Alt+S
    VC_FULLSCREEN,   // Alt+Enter or F11
    VC_QUIT,         // Alt+Q
};

// The viewer command a key press asks for; `scale` is set for VC_SCALE.
ViewerCommand viewer_command(const SDL_Keysym& key, int& scale);

// The machine's codes of a key press that types no text: Ctrl+letter 1..26, and the keys of
// the machine's key table (pc98/key_codes.h): cursor keys, Home (HOME/CLR), Page Up and
// Page Down (ROLL DOWN and ROLL UP), Insert, Delete, Backspace, Tab, Escape, Enter and
// F1..F10. Empty for other keys and for Alt combinations.
std::string control_key_codes(const SDL_Keysym& key);

// The machine's codes of typed text (UTF-8 from the window system) in code page 932;
// nothing when the key press that typed it held Ctrl or Alt, as those keys are taken as
// commands or controls.
std::string text_key_codes(const char* utf8, uint16_t modifiers);
