// zrvl's core as a library to hold in-process: picture files decoded into a PC-9801
// screen held in memory, picture by picture or whole, and the screen rendered as pixels.
// It needs nothing of the host: no device file, terminal, signal handler or exit, no
// file opened, nothing printed.
//
//   auto screen = std::make_unique<ScreenDevice>();
//   screen_power_on(*screen);
//   decode_picture_file(bytes, size, Settings{}, *screen);       // as `zrvl -C FILE` leaves it
//   IndexedImage image = screen_picture(*screen, PictureLayers{}); // 640 x 400, 16 colours
//
// The records and operations named here come from the layers below: base/settings.h
// (the loader's options), pc98/screen.h (the screen), load/picture_walk.h (a file's
// pictures), render/screen_picture.h and render/screen_image.h (pixels), and
// mag/mag_decoder.h (16-colour MAG files read into their pixels, place and palette).
#pragma once

#include "base/picture.h"
#include "base/picture_input.h"
#include "base/settings.h"
#include "decode/decoders.h"
#include "load/picture_walk.h"
#include "mag/mag_decoder.h"
#include "pc98/screen.h"
#include "render/indexed_image.h"
#include "render/screen_image.h"
#include "render/screen_picture.h"

#include <cstddef>
#include <cstdint>

// Where a file's run stands between its steps (picture_file_step).
enum class FileStage : uint8_t {
    kPicture,  // the next step draws a picture, or ends the file
    kKeyWait,  // a picture of a .P file was drawn: the key wait comes next
    kEnd,      // the file's end was given
};

// Picture files being shown, picture by picture, as one run of the loader shows them.
struct PictureFile {
    PictureInput input;      // the current file's bytes behind the read cursor
    PictureWalk walk;
    Picture picture;         // the picture shown last, kept from file to file as a run keeps it
    DecodeResult drawn{};    // what its decoder did
    bool borrowed = false;   // the bytes are the caller's, not released on close
    bool is_p_file = false;  // a .P file: a key wait follows each of its pictures
    FileStage stage = FileStage::kPicture;
};

// One step of a file's run, as `zrvl -K` takes them.
enum class FileStep : uint8_t {
    kPictureDrawn,  // the next picture was drawn
    kKeyWait,       // after each picture of a .P file, the loader waits for a key
    kFileEnd,       // every picture is drawn; the loader waits for a key after each file
    kOver,          // nothing follows
};

// Copies a file's bytes and starts the walk over its pictures; false when they do not fit
// in memory (or exceed what the loader can hold). The file before must be closed.
bool picture_file_open(PictureFile& file, const uint8_t* bytes, size_t size);
// The same for bytes a caller has put in place in a block of new_buffer_block
// (load/buffer_block.h), so that a large file is not held twice: the file takes the block.
void picture_file_take(PictureFile& file, uint8_t* block, int32_t length);
// The same for bytes that stay the caller's, kSpareBytes zeroed bytes behind their data
// (base/picture_format.h): they are read in place and must outlive the file.
void picture_file_borrow(PictureFile& file, const uint8_t* bytes, int32_t length);
// Releases the file's bytes (a borrowed file only forgets them).
void picture_file_close(PictureFile& file);

// Shows the file's next picture as the loader does: its palette at the tone reaches the
// registers (unless the palette is off), then its body the planes. False once the
// file's data is used up.
bool picture_file_show_next(PictureFile& file, const Settings& settings, ScreenDevice& s);
// The same in two steps, so that a caller sees each picture before it is drawn: the next
// picture's kind, placement and palette in file.picture, false once the data is used up;
// then that picture shown.
bool picture_file_next(PictureFile& file, const Settings& settings);
void picture_file_draw(PictureFile& file, const Settings& settings, ScreenDevice& s);

// The file's next step on the screen: a picture drawn as picture_file_show_next draws it,
// the key wait after it in a .P file, then the file's end, then kOver for good.
FileStep picture_file_step(PictureFile& file, const Settings& settings, ScreenDevice& s);

// Shows every picture of the file on the screen as `zrvl FILE` does, with the graphics
// screen switched on and, under clear_screen (-C), cleared first: the number of pictures
// shown, or -1 when the bytes do not fit in memory (the screen is then as it was).
int32_t decode_picture_file(const uint8_t* bytes, size_t size, const Settings& settings, ScreenDevice& s);
