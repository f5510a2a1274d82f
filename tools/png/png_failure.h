// libpng's error path for the project's PNG reader and writer: the message is kept and
// control returns to the setjmp of the call that failed.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdio>

struct PngFailure {
    char message[200];
};

// Keeps libpng's message in the PngFailure given as the error pointer, then jumps back.
[[noreturn]] inline void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    longjmp(png_jmpbuf(png), 1);
}

// Warnings are not errors: the picture is still read or written.
inline void on_png_warning(png_structp, png_const_charp) {}
