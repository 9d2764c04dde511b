#pragma once
// The soft proof: a picture as the press will print it, so colours outside
// the press's gamut are seen before printing. sRGB goes to the press's CMYK
// at the print's intent, rounded to the 8-bit inks a print file stores, and
// back to sRGB (relative colorimetric with black point compensation: the
// paper's white shows as the screen's white).

#include <QImage>

#include "colour/transform.h"

namespace colour {

class Proof {
public:
    // Null transforms (a damaged profile) make isNull() true.
    explicit Proof(const Press& press);
    bool isNull() const { return !m_toPress || !m_back; }
    // count rows of opaque ARGB32 pixels, stride bytes apart, in place.
    void apply(QRgb* rows, qsizetype stride, int width, int count) const;
    // The whole picture (ARGB32 or RGB32) in place, rows on every core.
    void apply(QImage& image) const;

private:
    std::shared_ptr<const Transform> m_toPress, m_back;
};

} // namespace colour
