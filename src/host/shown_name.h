// Names as the host's terminals are shown them: file names, paths and other bytes from
// outside that the programs put into their messages.
#pragma once

#include <string>
#include <string_view>

// Code page 932 bytes as UTF-8; false when they are not valid code page 932.
bool cp932_to_utf8(std::string_view text, std::string& out);

// UTF-8 text as code page 932; false when it has a character code page 932 lacks.
bool utf8_to_cp932(std::string_view text, std::string& out);

// A name as UTF-8: UTF-8 as it is, else code page 932 (as the machine's disks hold names)
// converted; false when it is neither.
bool name_as_utf8(std::string_view name, std::string& out);

// Bytes from outside as a message shows them: UTF-8 as it is, else code page 932 converted
// to UTF-8, else the bytes themselves; every control character (C0, DEL and the 8-bit
// controls 80h..9Fh, as bytes or as UTF-8) as '?', so that no name can steer a terminal.
// Every program's messages show names through this.
std::string shown_name(std::string_view name);

// A name as the machine's console shows it, on its text screen: UTF-8 (as shown_name
// takes it) converted to code page 932, each character that code page 932 lacks as '?';
// other bytes (code page 932 already, or neither) as they are.
std::string machine_name(std::string_view name);
