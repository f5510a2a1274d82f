// Numbers in option arguments, read as the loader reads them.
#pragma once

#include <cctype>
#include <cstdint>

// Reads a number as "%d" does (white space, sign, digits), saturated to the 16-bit range.
// False when no digit can be read.
inline bool read_option_number(const char* text, int16_t& number) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    int32_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > 32768) magnitude = 32768;
    }
    const int32_t value = negative ? -magnitude : magnitude;
    number = static_cast<int16_t>(value > INT16_MAX ? INT16_MAX : value);
    return true;
}
