#pragma once
// Every 8-bit sRGB colour's ink for a press, in one table: a poster of
// hundreds of millions of pixels then converts at the cost of a look-up a
// pixel. The table is filled from littleCMS's conversion of a 65-point grid
// of colours (16-bit), between the points by tetrahedral interpolation, as
// littleCMS itself interpolates its optimised 8-bit transforms: within a
// level of its own values. It takes 64 MB and is made on every core in a
// fraction of a second; the last press's table is kept for the next print.

#include <QRgb>

#include <cstdint>
#include <memory>
#include <vector>

#include "colour/transform.h"

namespace colour {

class InkTable {
public:
    // Pictures from this many pixels on are worth a table.
    static constexpr double kWorthFrom = 4e6;

    // Null when the profile cannot convert or memory ran short (then
    // convert with the press's transform).
    static std::shared_ptr<const InkTable> get(const Press& press);

    // 0xAARRGGBB pixels to C, M, Y, K bytes (0 is no ink); inverted: 255 is
    // no ink (Adobe's CMYK JPEG).
    void fromArgb32(const QRgb* argb, uint8_t* cmyk, int pixels, bool inverted) const
    {
        const uint32_t* ink = m_ink.data();
        const uint32_t flip = inverted ? 0xFFFFFFFFu : 0;
        for (int i = 0; i < pixels; ++i)
            reinterpret_cast<uint32_t*>(cmyk)[i] = ink[argb[i] & 0xFFFFFFu] ^ flip;
    }

private:
    std::vector<uint32_t> m_ink;   // C, M, Y, K in memory order, by 0xRRGGBB
};

// What a file writer converts its rows with for a press: the table for
// large pictures, the press's transform for small ones.
class PressInks {
public:
    // False when the profile cannot convert. inverted: 255 is no ink.
    bool open(const Press& press, double pixels, bool inverted);
    bool isOpen() const { return m_table || m_transform; }
    // 0xAARRGGBB pixels to C, M, Y, K bytes.
    void convert(const QRgb* argb, uint8_t* cmyk, int pixels) const;

private:
    std::shared_ptr<const InkTable> m_table;
    std::shared_ptr<const Transform> m_transform;
    bool m_inverted = false;
};

} // namespace colour
