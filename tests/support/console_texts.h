// What the loader writes to its console, spelled out here as a person at the terminal
// would check it rather than taken from the code under test.
#pragma once

#include <string>

// Standard error around a picture run: the function-key row and the cursor hidden, then shown.
inline const std::string kHideKeysLine = "\x1b[>1h\x1b[>5h";
inline const std::string kShowKeysLine = "\x1b[>1l\x1b[>5l";
// Standard output around a key wait on a terminal: the cursor hidden, then shown.
inline const std::string kHideCursor = "\x1b[?25l";
inline const std::string kShowCursor = "\x1b[?25h";
// The break message as a terminal in line mode shows it: UTF-8, "\r\n" for each newline.
inline const std::string kBreakOnTty = "\r\n中断します。\r\n";
