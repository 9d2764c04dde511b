/*
 * Converts the two string forms found in the file to UTF-8. Byte strings are kept as they are when
 * they already form valid UTF-8 and are otherwise decoded byte by byte; UTF-16 big-endian units
 * are joined into code points, pairing surrogates. Both paths encode through appendUtf8.
 */
#include "psdreader/text.h"

namespace lamelo {

namespace {

// Encodes one code point in one to four bytes; example: 0x20AC gives E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Rejects overlong forms, surrogates and values above 0x10FFFF, so only standard UTF-8 passes.
bool isValidUtf8(const uint8_t* s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        uint8_t c = s[i];
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its extra continuation bytes must all fit before n; e.g. a three-byte
        // lead at n - 2 fails.
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (s[i + k] & 0x3F);
        }
        // Indexed by the continuation count; example: C1 81 decodes to 0x41, below 0x80, so it is
        // refused as overlong.
        static const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Windows-1252 0x80..0x9F; the rest of the upper half is Latin-1.
const uint16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

} // namespace

std::string legacyToUtf8(const uint8_t* bytes, size_t length)
{
    size_t n = 0;
    // Everything from the first NUL on is dropped, for both the check and the conversion.
    while (n < length && bytes[n] != 0)
        ++n;
    if (isValidUtf8(bytes, n))
        return std::string(reinterpret_cast<const char*>(bytes), n);
    std::string out;
    out.reserve(n * 2);
    // Bytes 0x80 to 0x9F look up the table at c - 0x80; bytes from 0xA0 up are taken as the code
    // point of the same value.
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = bytes[i];
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0xA0)
            appendUtf8(out, kCp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

std::string utf16beToUtf8(const uint8_t* units, size_t count)
{
    std::string out;
    out.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        uint32_t u = uint32_t(units[2 * i]) << 8 | units[2 * i + 1];
        if (u == 0)
            break;
        // A high surrogate pairs only with a following low one; example: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            uint32_t low = uint32_t(units[2 * i + 2]) << 8 | units[2 * i + 3];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A low surrogate on its own, or a high one without a valid partner or at the last
        // position, becomes U+FFFD.
        if (u >= 0xD800 && u <= 0xDFFF)
            u = 0xFFFD;
        appendUtf8(out, u);
    }
    return out;
}

} // namespace lamelo
