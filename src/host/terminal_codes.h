// The host terminal's sequences that hide and show its cursor.
#pragma once

inline constexpr char kCursorHide[] = "\x1b[?25l";
inline constexpr char kCursorShow[] = "\x1b[?25h";
