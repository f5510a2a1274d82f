// Key presses in the window to key codes and viewer commands.
#include "keys.h"

#include "host/shown_name.h"
#include "pc98/key_codes.h"

namespace {

constexpr uint16_t kAlt = KMOD_ALT;
constexpr uint16_t kCtrl = KMOD_CTRL;
constexpr uint16_t kCommandModifiers = KMOD_ALT | KMOD_CTRL | KMOD_GUI;

// The host's keys for the machine's keys that type no character. Page Down rolls the
// text up, to what follows, as the machine's ROLL UP does; Pause/Break is STOP.
struct HostKey {
    SDL_Keycode host;
    MachineKeyId machine;
};
constexpr HostKey kHostKeys[] = {
    {SDLK_UP, MK_UP},
    {SDLK_DOWN, MK_DOWN},
    {SDLK_LEFT, MK_LEFT},
    {SDLK_RIGHT, MK_RIGHT},
    {SDLK_HOME, MK_HOME_CLR},
    {SDLK_PAGEDOWN, MK_ROLL_UP},
    {SDLK_PAGEUP, MK_ROLL_DOWN},
    {SDLK_INSERT, MK_INSERT},
    {SDLK_DELETE, MK_DELETE},
    {SDLK_BACKSPACE, MK_BACKSPACE},
    {SDLK_TAB, MK_TAB},
    {SDLK_ESCAPE, MK_ESCAPE},
    {SDLK_RETURN, MK_ENTER},
    {SDLK_KP_ENTER, MK_ENTER},
    {SDLK_PAUSE, MK_STOP},
    {SDLK_F1, MK_F1},
    {SDLK_F2, MK_F2},
    {SDLK_F3, MK_F3},
    {SDLK_F4, MK_F4},
    {SDLK_F5, MK_F5},
    {SDLK_F6, MK_F6},
    {SDLK_F7, MK_F7},
    {SDLK_F8, MK_F8},
    {SDLK_F9, MK_F9},
    {SDLK_F10, MK_F10},
};

}  // namespace

ViewerCommand viewer_command(const SDL_Keysym& key, int& scale) {
    if (key.sym == SDLK_F11 && !(key.mod & kCommandModifiers)) return VC_FULLSCREEN;
    if (!(key.mod & kAlt) || (key.mod & (kCtrl | KMOD_GUI))) return VC_NONE;
    switch (key.sym) {
    case SDLK_a: return VC_ASPECT;
    case SDLK_t: return VC_TEXT_LAYER;
    case SDLK_r: return VC_RECORD;
    case SDLK_s: return VC_SNAPSHOT;
    case SDLK_q: return VC_QUIT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VC_FULLSCREEN;
    case SDLK_1:
    case SDLK_2:
    case SDLK_3:
    case SDLK_4:
        scale = static_cast<int>(key.sym - SDLK_0);
        return VC_SCALE;
    default: return VC_NONE;
    }
}

std::string control_key_codes(const SDL_Keysym& key) {
    if (key.mod & (kAlt | KMOD_GUI)) return "";
    if ((key.mod & kCtrl) && key.sym >= SDLK_a && key.sym <= SDLK_z)
        return std::string(1, static_cast<char>(key.sym - SDLK_a + 1));
    for (const HostKey& k : kHostKeys)
        if (k.host == key.sym) return std::string(machine_key_codes(k.machine));
    return "";
}

std::string text_key_codes(const char* utf8, uint16_t modifiers) {
    if (modifiers & kCommandModifiers) return "";
    std::string cp932;  // empty when the text has a character the machine cannot type
    return utf8_to_cp932(utf8, cp932) ? cp932 : std::string();
}
