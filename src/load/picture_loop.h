// The per-image loop of a picture run: the walk over a file's pictures, with the run's
// palette output and, through hooks, its palette file, information lines and key waits.
#pragma once

#include "base/picture.h"
#include "base/picture_input.h"
#include "base/settings.h"
#include "pc98/screen.h"

// What the run does around each picture beside showing it. Each hook gets `context`
// back; a hook is called only when the settings ask for it.
struct PictureHooks {
    void* context = nullptr;
    void (*write_palette_file)(void* context, const Palette& palette) = nullptr;  // -R, -M, -E: undimmed
    void (*print_info)(void* context, const char* text) = nullptr;               // -I: type and size lines
    int (*key_check)(void* context) = nullptr;  // after each picture of a .P file under -K: -1 breaks
};

// How the loop over a file ended.
enum LoadOutcome {
    kLoadDone,   // every picture shown
    kLoadBreak,  // a key check gave a break; the file ends there
};

// Shows every picture of a file already in memory: for each, the palette at the tone
// reaches the registers, then the palette file and the information lines, then the body
// is drawn, then (.P files under -K) the key check runs. `picture` is the run's record of
// the last picture; the walk starts anew in it.
LoadOutcome show_pictures(const Settings& settings, bool is_p_file, PictureInput& input, Picture& picture,
                          ScreenDevice& s, const PictureHooks& hooks);
