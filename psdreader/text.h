#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lamelo {

// Pascal strings carry no encoding: bytes that already form UTF-8 are kept,
// anything else is taken as Windows-1252. Stops at an embedded NUL.
std::string legacyToUtf8(const uint8_t* bytes, size_t length);

// UTF-16 big-endian code units to UTF-8; unpaired surrogates become U+FFFD.
// Stops at the first NUL unit (Unicode names are often NUL-terminated).
std::string utf16beToUtf8(const uint8_t* units, size_t count);

} // namespace lamelo
