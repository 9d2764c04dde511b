#pragma once
// A palette of at most 256 colours for one picture (median cut over a
// 5-bit-per-channel histogram) and the picture in palette indices with
// ordered dithering. Ordered, not error diffusion: the dither pattern stays
// put from frame to frame, so an animation does not crawl.

#include <QImage>

#include <cstdint>
#include <vector>

namespace anim {

struct Indexed {
    std::vector<QRgb> palette;       // 1 … 256 opaque colours
    std::vector<uint8_t> pixels;     // width × height indices, row by row
};

// picture must be Format_RGB32 or Format_ARGB32 (alpha ignored).
Indexed quantize(const QImage& picture);

} // namespace anim
