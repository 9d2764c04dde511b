#pragma once
// The print-sized photograph the contour and viewpoint benchmarks cut
// regions out of: 3000 × 2000 pixels, every neighbour different.

#include <QImage>

#include "model/imaging.h"

namespace benchphoto {

constexpr int kWidth = 3000, kHeight = 2000;

inline QImage photograph()
{
    QImage image = img::create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
    }
    return image;
}

} // namespace benchphoto
