#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small helpers for making and taking apart PSD bytes in tests.

// A flat RGB 8-bit PSD of width x height with raw image data and no layers.
std::vector<uint8_t> flatPsd(int width, int height);

uint32_t readBe32(const std::vector<uint8_t>& b, size_t at);

// Appends big-endian values, as PSD files hold them.
inline void append16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

inline void append32(std::vector<uint8_t>& b, uint32_t v)
{
    append16(b, uint16_t(v >> 16));
    append16(b, uint16_t(v));
}
void writeBe16(std::vector<uint8_t>& b, size_t at, uint16_t v);
void writeBe32(std::vector<uint8_t>& b, size_t at, uint32_t v);

// Where the sections of a (non-PSB) file begin, each at its length field.
struct Sections {
    size_t colorModeData = 26;
    size_t imageResources = 0;
    size_t layerAndMask = 0;
    size_t imageData = 0; // the compression field
};
Sections findSections(const std::vector<uint8_t>& psd);
