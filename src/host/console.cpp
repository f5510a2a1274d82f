// The console on a Linux host: code page 932 texts, the cursor sequences and single keys,
// with the screen device's key buffer as a second keyboard.
#include "host/console.h"

#include "host/exit_guard.h"
#include "host/fd_write.h"
#include "host/shown_name.h"
#include "host/terminal_codes.h"
#include "pc98/key_codes.h"
#include "pc98/key_queue.h"
#include "pc98/text_screen.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kKeyBufferPollMs = 10;  // how often a key wait looks at the key buffer

ScreenDevice* screen = nullptr;             // the machine's screen and key buffer, once attached
ConsoleParser parser;                       // where the text screen's writer is within a sequence

// Writes an escape sequence to standard error, after what standard output holds.
void write_sequence(const char* sequence) {
    fflush(stdout);
    write_all(2, sequence, strlen(sequence));
}

// Reads one byte from standard input: the byte, or -1 at end of input or on an error.
int read_byte() {
    unsigned char byte;
    for (;;) {
        ssize_t n = read(0, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

// True when a read of standard input would not wait, within timeout_ms: a key or the end
// of input is there, or it is not readable at all (a closed or invalid descriptor, whose
// read fails at once).
bool input_answers(int timeout_ms) {
    pollfd p{0, POLLIN, 0};
    int n;
    do n = poll(&p, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    return n != 0;
}

// Waits for one key from standard input or the key buffer; -1 at the end of input. The
// wait is counted on the device, then names its program there.
int wait_key() {
    if (!screen) return read_byte();
    const auto me = static_cast<uint32_t>(getpid());
    key_wait_begun(screen->key_waits);
    key_waiter_claim(screen->key_waiter, me);
    int key;
    for (;;) {
        if (input_answers(kKeyBufferPollMs)) {
            key = read_byte();
            break;
        }
        if ((key = key_queue_take(screen->keys)) >= 0) break;
        key_waiter_claim_if_free(screen->key_waiter, me);  // another waiter that ended cleared its own mark
    }
    key_waiter_release(screen->key_waiter, me);
    return key;
}

// Puts bytes on the attached device's text screen, as the machine's console would.
void put_on_text_screen(const char* bytes, size_t length) {
    if (screen) text_screen_write(screen->text, parser, bytes, length);
}

}  // namespace

void console_write(const char* text, size_t length) {
    put_on_text_screen(text, length);
    if (isatty(1)) {
        std::string utf8;
        if (cp932_to_utf8({text, length}, utf8)) {
            fwrite(utf8.data(), 1, utf8.size(), stdout);
            return;
        }
    }
    fwrite(text, 1, length, stdout);
}

void console_print(const char* text) { console_write(text, strlen(text)); }

void console_print_line(const char* text) {
    console_print(text);
    console_write("\n", 1);
}

void console_print_name(const char* format, const char* name) {
    const char* slot = strstr(format, "%s");
    if (!slot) return console_print(format);
    console_write(format, static_cast<size_t>(slot - format));
    const size_t length = strlen(name);
    // A name is characters, never console commands, on the text screen as on the terminal,
    // and there in code page 932, as the machine's console shows it.
    if (screen) {
        const std::string on_machine = machine_name({name, length});
        text_screen_write_characters(screen->text, parser, on_machine.data(), on_machine.size());
    }
    if (isatty(1)) {
        const std::string shown = shown_name({name, length});
        fwrite(shown.data(), 1, shown.size(), stdout);
    } else {
        fwrite(name, 1, length, stdout);
    }
    console_print(slot + 2);
}

void console_printf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        console_write(small, static_cast<size_t>(n));
        return;
    }
    std::string large(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    console_write(large.data(), static_cast<size_t>(n));
}

void console_hide_function_keys() {
    put_on_text_screen(kFunctionKeysHide, sizeof kFunctionKeysHide - 1);
    const bool on_terminal = isatty(2);
    write_sequence(on_terminal ? kCursorHide : kFunctionKeysHide);
    exit_guard_function_keys_hidden(true, on_terminal);
}

void console_show_function_keys() {
    put_on_text_screen(kFunctionKeysShow, sizeof kFunctionKeysShow - 1);
    const bool on_terminal = isatty(2);
    write_sequence(on_terminal ? kCursorShow : kFunctionKeysShow);
    exit_guard_function_keys_hidden(false, on_terminal);
}

void console_begin_keys() {
    exit_guard_install();
    termios normal;
    if (!isatty(0) || tcgetattr(0, &normal) != 0) return;
    termios keys = normal;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    exit_guard_take_terminal(normal, keys);
}

void console_pause_keys() { exit_guard_pause_keys(); }

void console_resume_keys() { exit_guard_resume_keys(); }

void console_attach_screen(ScreenDevice* s) {
    screen = s;
    exit_guard_screen(s);
}

void console_flush_keys() {
    if (isatty(0)) tcflush(0, TCIFLUSH);
    if (screen) key_queue_flush(screen->keys);
}

int console_flush_and_wait_key() {
    fflush(stdout);  // what the run has written shows before the wait
    console_flush_keys();
    int key = wait_key();
    return key < 0 ? 0 : key;
}

int console_poll_key() {
    int key = 0;
    if (input_answers(0)) {
        key = read_byte();
        if (key < 0) key = 0;
    }
    const int buffered = screen ? key_queue_take(screen->keys) : -1;
    if (buffered >= 0 && (key == 0 || buffered == kBreakCode)) key = buffered;
    return key;
}
