#include "support/cp932.h"

#include <iconv.h>

#include <stdexcept>

std::string cp932(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* to = out.data();
    size_t to_left = out.size();
    size_t rc = iconv(cd, &in, &in_left, &to, &to_left);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) throw std::runtime_error("not convertible to CP932: " + utf8);
    out.resize(out.size() - to_left);
    return out;
}
