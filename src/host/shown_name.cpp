// Names made safe to show: the one place where outside bytes become message text.
#include "host/shown_name.h"

#include "pc98/shift_jis.h"

#include <iconv.h>

#include <mutex>

namespace {

constexpr char kReplacement = '?';

// True for a C0 control character or DEL.
bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// One direction of conversion: an iconv descriptor opened once, and the lock that lets
// one thread at a time use it (the descriptor holds the conversion's state).
struct Converter {
    iconv_t cd;
    std::mutex lock;
};

// The text converted whole; false when a character cannot be. An input byte becomes at
// most `growth` output bytes.
bool convert_whole(Converter& c, size_t growth, std::string_view text, std::string& out) {
    if (c.cd == reinterpret_cast<iconv_t>(-1)) return false;
    const std::lock_guard<std::mutex> held(c.lock);
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(text.size() * growth + 8);
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char* dst = out.data();
    size_t out_left = out.size();
    if (iconv(c.cd, &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) return false;
    if (iconv(c.cd, nullptr, nullptr, &dst, &out_left) == static_cast<size_t>(-1)) return false;
    out.resize(out.size() - out_left);
    return true;
}

}  // namespace

bool cp932_to_utf8(std::string_view text, std::string& out) {
    static Converter c{iconv_open("UTF-8", "CP932"), {}};
    return convert_whole(c, 3, text, out);  // a code page 932 byte becomes at most three UTF-8 bytes
}

bool utf8_to_cp932(std::string_view text, std::string& out) {
    static Converter c{iconv_open("CP932", "UTF-8"), {}};
    return convert_whole(c, 2, text, out);
}

std::string machine_name(std::string_view name) {
    if (!is_utf8(name.data(), name.size())) return std::string(name);
    static iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(name);
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;  // valid UTF-8, checked above
        char bytes[4];
        char* in = const_cast<char*>(name.data() + i);
        char* dst = bytes;
        size_t in_left = length, out_left = sizeof bytes;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) out += kReplacement;
        else out.append(bytes, sizeof bytes - out_left);
        i += length;
    }
    return out;
}

bool name_as_utf8(std::string_view name, std::string& out) {
    if (is_utf8(name.data(), name.size())) return out.assign(name), true;
    return cp932_to_utf8(name, out);
}

std::string shown_name(std::string_view name) {
    std::string shown;
    const bool utf8 = name_as_utf8(name, shown);
    if (!utf8) shown.assign(name);  // neither: the bytes themselves
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto byte = static_cast<unsigned char>(shown[i]);
        if (is_control(byte)) {
            shown[i] = kReplacement;
        } else if (!utf8 && byte >= 0x80 && byte <= 0x9F) {
            shown[i] = kReplacement;  // an 8-bit control as a byte
        } else if (utf8 && byte == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0) {
            shown.replace(i, 2, 1, kReplacement);  // U+0080..U+009F
        }
    }
    return shown;
}
