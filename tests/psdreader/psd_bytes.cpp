/*
 * Builds minimal PSD bytes and finds their sections. Reads and writes go through at(), so an
 * offset past the end throws std::out_of_range.
 */
#include "psd_bytes.h"

uint32_t readBe32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}

void writeBe16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b.at(at) = uint8_t(v >> 8);
    b.at(at + 1) = uint8_t(v);
}

void writeBe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    writeBe16(b, at, uint16_t(v >> 16));
    writeBe16(b, at + 2, uint16_t(v));
}

std::vector<uint8_t> flatPsd(int width, int height)
{
    // The 26-byte header is followed by three zero section lengths and a compression field of 0
    // (raw data).
    std::vector<uint8_t> b(26 + 4 + 4 + 4 + 2, 0);
    b[0] = '8';
    b[1] = 'B';
    b[2] = 'P';
    b[3] = 'S';
    writeBe16(b, 4, 1);
    writeBe16(b, 12, 3); // channels
    writeBe32(b, 14, uint32_t(height));
    writeBe32(b, 18, uint32_t(width));
    writeBe16(b, 22, 8);
    writeBe16(b, 24, 3); // RGB
    // Empty colour mode data, resources, layer section; raw image data.
    for (int c = 0; c < 3; ++c) {
        // The data is planar, one channel after another; sample i of channel c is c x 80 + i, cut
        // to a byte.
        for (int i = 0; i < width * height; ++i)
            b.push_back(uint8_t(c * 80 + i));
    }
    return b;
}

Sections findSections(const std::vector<uint8_t>& psd)
{
    Sections s;
    // Each section starts 4 + its length past the previous one; for flatPsd that gives 30, 34 and
    // 38.
    s.imageResources = s.colorModeData + 4 + readBe32(psd, s.colorModeData);
    s.layerAndMask = s.imageResources + 4 + readBe32(psd, s.imageResources);
    s.imageData = s.layerAndMask + 4 + readBe32(psd, s.layerAndMask);
    return s;
}
