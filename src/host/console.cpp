// The console on a Linux host: code page 932 texts, the cursor sequences and single keys,
// with the screen device's key buffer as a second keyboard.
#include "host/console.h"

#include "host/exit_guard.h"
#include "host/fd_write.h"
#include "host/terminal_codes.h"
#include "pc98/key_codes.h"
#include "pc98/key_queue.h"
#include "pc98/shift_jis.h"
#include "pc98/text_screen.h"

#include <iconv.h>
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

constexpr char kHideSequences[] = "\x1b[>1h\x1b[>5h";
constexpr char kShowSequences[] = "\x1b[>1l\x1b[>5l";

// Converts code page 932 bytes to UTF-8; false when they are not valid code page 932.
bool to_utf8(const char* text, size_t length, std::string& out) {
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(length * 3 + 8);  // one CP932 byte becomes at most three UTF-8 bytes
    char* in = const_cast<char*>(text);
    size_t in_left = length;
    char* dst = out.data();
    size_t out_left = out.size();
    if (iconv(cd, &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) return false;
    if (iconv(cd, nullptr, nullptr, &dst, &out_left) == static_cast<size_t>(-1)) return false;
    out.resize(out.size() - out_left);
    return true;
}

// A host file name as a terminal shows it: valid UTF-8 as it is, else from code page 932,
// else its bytes; control characters, which could steer the terminal, show as '?'.
std::string name_for_terminal(const char* name, size_t length) {
    std::string shown;
    if (is_utf8(name, length) || !to_utf8(name, length, shown)) shown.assign(name, length);
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto byte = static_cast<unsigned char>(shown[i]);
        if (byte < 0x20 || byte == 0x7F) {
            shown[i] = '?';
        } else if (byte == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0) {
            shown.replace(i, 2, "?");  // U+0080..U+009F, the 8-bit controls
        }
    }
    return shown;
}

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

// Waits for one key from standard input or the key buffer; -1 at the end of input.
int wait_key() {
    if (!screen) return read_byte();
    screen->key_waiter = static_cast<uint32_t>(getpid());
    int key;
    for (;;) {
        if (input_answers(kKeyBufferPollMs)) {
            key = read_byte();
            break;
        }
        if ((key = key_queue_take(screen->keys)) >= 0) break;
    }
    screen->key_waiter = 0;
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
        if (to_utf8(text, length, utf8)) {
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
    put_on_text_screen(name, length);
    if (isatty(1)) {
        const std::string shown = name_for_terminal(name, length);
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
    put_on_text_screen(kHideSequences, sizeof kHideSequences - 1);
    if (isatty(2)) {
        write_sequence(kCursorHide);
        exit_guard_cursor_hidden(true);
    } else {
        write_sequence(kHideSequences);
    }
}

void console_show_function_keys() {
    put_on_text_screen(kShowSequences, sizeof kShowSequences - 1);
    if (isatty(2)) {
        write_sequence(kCursorShow);
        exit_guard_cursor_hidden(false);
    } else {
        write_sequence(kShowSequences);
    }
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
    exit_guard_key_waiter(s ? &s->key_waiter : nullptr);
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
