/*
 * Soft-proofs pictures in place. Each ARGB32 row goes through the press's sRGB-to-CMYK8 transform
 * into a scratch ink buffer, then back through a CMYK8-to-sRGB transform; the constructor gets
 * both from the shared transform cache. The whole-image overload splits the rows into pieces of
 * kRowsPerPiece and runs each piece through the row overload on parallel::forEach.
 */
#include "colour/proof.h"

#include <algorithm>
#include <vector>

#include "base/parallel.h"

namespace colour {

namespace {
constexpr int kRowsPerPiece = 32;
}

Proof::Proof(const Press& press)
{
    // A press without a profile leaves both transforms null, so isNull() is true and both apply
    // overloads return at once.
    if (!press.isCmyk())
        return;
    m_toPress = press.fromSrgb(Layout::Argb32, Layout::Cmyk8);
    m_back = Transform::get(press.profile, Layout::Cmyk8, Profile::srgb(), Layout::Argb32, Intent::Relative, true);
}

void Proof::apply(QRgb* rows, qsizetype stride, int width, int count) const
{
    if (isNull() || width <= 0)
        return;
    // One ink buffer per call, four bytes per pixel, reused for every row; because each parallel
    // piece makes its own call, pieces never share it.
    std::vector<uchar> ink(size_t(width) * 4);
    for (int i = 0; i < count; ++i) {
        // stride is a count of bytes, so the row address is computed on a byte pointer before it
        // is cast back to pixels.
        auto* row = reinterpret_cast<QRgb*>(reinterpret_cast<uchar*>(rows) + i * stride);
        m_toPress->apply(row, ink.data(), width);
        m_back->apply(ink.data(), row, width);
    }
}

void Proof::apply(QImage& image) const
{
    if (isNull() || image.isNull() || (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32))
        return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width(), height = image.height();
    // Ceiling division: a height of 100 gives 4 pieces, and the last one gets min(32, 100 - 96) =
    // 4 rows.
    const int pieces = (height + kRowsPerPiece - 1) / kRowsPerPiece;
    parallel::forEach(pieces, [&](int i) {
        const int y0 = i * kRowsPerPiece;
        apply(reinterpret_cast<QRgb*>(bits + y0 * stride), stride, width, std::min(kRowsPerPiece, height - y0));
    });
}

} // namespace colour
