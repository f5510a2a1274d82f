// SHA-256 digests for the tools' reports (OpenSSL's libcrypto).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The SHA-256 of the bytes, as 64 lowercase hex digits.
std::string sha256_hex(const uint8_t* bytes, size_t size);
