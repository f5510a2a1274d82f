#include "support/x_display.h"

#include "support/process.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFirstDisplay = 90;
constexpr int kLastDisplay = 160;

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The process that holds display number n's lock file, or -1.
pid_t lock_holder(const std::string& number) {
    std::ifstream in("/tmp/.X" + number + "-lock");
    long pid = -1;
    in >> pid;
    return in ? static_cast<pid_t>(pid) : -1;
}

// A big-endian 32-bit field of the dump's header.
uint32_t header_field(const std::string& bytes, int index) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + index * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The lowest set bit of a colour mask and the width of its run of bits.
void mask_shift(uint32_t mask, int& shift, int& bits) {
    shift = 0, bits = 0;
    if (!mask) return;
    while (!(mask >> shift & 1)) ++shift;
    while (mask >> (shift + bits) & 1) ++bits;
}

}  // namespace

XDisplay::XDisplay(int width, int height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int n = kFirstDisplay; n <= kLastDisplay && pid_ < 0; ++n) {
        const std::string number = std::to_string(n);
        if (exists("/tmp/.X" + number + "-lock") || exists("/tmp/.X11-unix/X" + number)) continue;
        const pid_t pid = fork();
        if (pid == 0) {
            setsid();
            const std::string display = ":" + number;
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready once its socket is there and its lock names it; gone when another server
        // got the number first.
        for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) break;
            if (exists("/tmp/.X11-unix/X" + number) && lock_holder(number) == pid) {
                pid_ = pid;
                name_ = ":" + number;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid_ < 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

XDisplay::~XDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

std::string XDisplay::tool(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"10"};
    all.insert(all.end(), args.begin(), args.end());
    ProcessOptions options;
    options.env["DISPLAY"] = name_;
    options.close_stdin = true;
    const ProcessResult r = run_process("/usr/bin/timeout", all, options);
    return r.exit_code == 0 ? r.out : "";
}

std::string XDisplay::find_window(const std::string& title) const {
    for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
        std::string out = tool({"xdotool", "search", "--onlyvisible", "--name", title});
        if (!out.empty()) return out.substr(0, out.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
}

std::string XDisplay::window_title(const std::string& window) const {
    std::string out = tool({"xdotool", "getwindowname", window});
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void XDisplay::press(const std::string& window, const std::vector<std::string>& keys) const {
    tool({"xdotool", "windowfocus", "--sync", window});
    std::vector<std::string> args{"xdotool", "key", "--delay", "20"};
    args.insert(args.end(), keys.begin(), keys.end());
    tool(args);
}

void XDisplay::close(const std::string& window) const {
    Display* display = XOpenDisplay(name_.c_str());
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

RgbPicture XDisplay::capture(const std::string& window) const {
    RgbPicture pixels;
    read_xwd(tool({"xwd", "-silent", "-id", window}), pixels);
    return pixels;
}

bool read_xwd(const std::string& bytes, RgbPicture& out) {
    if (bytes.size() < 100) return false;
    const uint32_t header_size = header_field(bytes, 0), width = header_field(bytes, 4),
                   height = header_field(bytes, 5), byte_order = header_field(bytes, 7),
                   bits_per_pixel = header_field(bytes, 11), bytes_per_line = header_field(bytes, 12),
                   colours = header_field(bytes, 19);
    if (header_field(bytes, 1) != 7 || header_field(bytes, 2) != 2 || (bits_per_pixel != 24 && bits_per_pixel != 32))
        return false;
    int shift[3], bits[3];
    for (int c = 0; c < 3; ++c) mask_shift(header_field(bytes, 14 + c), shift[c], bits[c]);
    const size_t data = header_size + size_t(colours) * 12;
    if (bytes.size() < data + size_t(bytes_per_line) * height) return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgb.resize(size_t(width) * height);
    const int step = static_cast<int>(bits_per_pixel / 8);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + data + size_t(y) * bytes_per_line +
                            size_t(x) * step;
            uint32_t v = 0;
            for (int i = 0; i < step; ++i) v |= uint32_t(byte_order ? p[i] << (8 * (step - 1 - i)) : p[i] << (8 * i));
            for (int c = 0; c < 3; ++c) {
                const uint32_t value = v >> shift[c] & ((1u << bits[c]) - 1);
                out.rgb[size_t(y) * width + x][c] = static_cast<uint8_t>(bits[c] == 8 ? value : value * 255 / ((1u << bits[c]) - 1));
            }
        }
    return true;
}
