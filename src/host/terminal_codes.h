// The host terminal's sequences that hide and show its cursor, and the machine's console
// sequences that hide and show the function-key line and the cursor.
#pragma once

inline constexpr char kCursorHide[] = "\x1b[?25l";
inline constexpr char kCursorShow[] = "\x1b[?25h";

inline constexpr char kFunctionKeysHide[] = "\x1b[>1h\x1b[>5h";
inline constexpr char kFunctionKeysShow[] = "\x1b[>1l\x1b[>5l";
