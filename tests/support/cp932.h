// Code page 932 bytes of a UTF-8 text, through iconv, for comparing the console's output
// with texts written here in readable form.
#pragma once

#include <string>

std::string cp932(const std::string& utf8);
