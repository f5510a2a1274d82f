// Key presses in the window to key codes and viewer commands.
#include "keys.h"

#include <iconv.h>

#include <cstring>

namespace {

constexpr uint16_t kAlt = KMOD_ALT;
constexpr uint16_t kCtrl = KMOD_CTRL;
constexpr uint16_t kCommandModifiers = KMOD_ALT | KMOD_CTRL | KMOD_GUI;

// UTF-8 to code page 932; empty when the text has a character the machine cannot type.
std::string to_cp932(const char* utf8) {
    static iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t length = std::strlen(utf8);
    std::string out(length * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8);
    char* dst = out.data();
    size_t in_left = length, out_left = out.size();
    if (iconv(cd, &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) return "";
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace

ViewerCommand viewer_command(const SDL_Keysym& key, int& scale) {
    if (key.sym == SDLK_F11 && !(key.mod & kCommandModifiers)) return VC_FULLSCREEN;
    if (!(key.mod & kAlt) || (key.mod & (kCtrl | KMOD_GUI))) return VC_NONE;
    switch (key.sym) {
    case SDLK_a: return VC_ASPECT;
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
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "\r";
    case SDLK_BACKSPACE: return "\b";
    case SDLK_TAB: return "\t";
    case SDLK_ESCAPE: return "\x1b";
    default: return "";
    }
}

std::string text_key_codes(const char* utf8, uint16_t modifiers) {
    if (modifiers & kCommandModifiers) return "";
    return to_cp932(utf8);
}
