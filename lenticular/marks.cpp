/*
 * Paints the white margin of a lenticular print, with its crop marks and pitch band, one output
 * row at a time. markLayout sizes the margin from the dpi. MarkPainter turns the lens's
 * registration coverage into grey pixels once, when it is built. paintRow then fills any output
 * row but leaves the picture's columns alone in picture rows. marksAround runs it over a
 * transparent image, so the picture's place stays transparent.
 */
#include "lenticular/marks.h"

#include <algorithm>
#include <cmath>

namespace lenticular {

namespace {

constexpr QRgb kPaper = 0xFFFFFFFFu;
constexpr QRgb kInk = 0xFF000000u;

void fillSpan(QRgb* row, int from, int to, QRgb colour)
{
    // A reversed or empty span paints nothing.
    if (from < to)
        std::fill(row + from, row + to, colour);
}

} // namespace

MarkLayout markLayout(double dpi)
{
    MarkLayout l;
    // At 720 dpi the margin is 360, the gap 90 and the thickness round(2.88) = 3; the lower bounds
    // keep the marks visible at tiny resolutions.
    l.margin = std::max(4, int(std::lround(dpi * 0.5)));
    l.gap = std::max(1, l.margin / 4);
    l.thickness = std::max(1, int(std::lround(dpi / 250.0)));
    return l;
}

MarkPainter::MarkPainter(const LensSettings& lens, int pictureWidth, int pictureHeight, const MarkLayout& layout)
    : m_lens(lens)
    , m_layout(layout)
    , m_pictureWidth(pictureWidth)
    , m_pictureHeight(pictureHeight)
    , m_width(pictureWidth + 2 * layout.margin)
    , m_height(pictureHeight + 2 * layout.margin)
{
    const std::vector<uint32_t> dark = registrationLine(lens, lens.horizontal ? pictureHeight : pictureWidth);
    m_lines.reserve(dark.size());
    for (uint32_t d : dark) {
        // Maps coverage 0…256 to grey 255…0 with rounding: d = 256 gives 0 (black), d = 128 gives
        // 255 − 128 = 127, and d = 0 stays white.
        const uint32_t v = 255 - (255 * d + kWeightOne / 2) / kWeightOne;
        m_lines.push_back(0xFF000000u | (v << 16) | (v << 8) | v);
    }
}

void MarkPainter::paintRow(QRgb* row, int y) const
{
    const int m = m_layout.margin, g = m_layout.gap, t = m_layout.thickness;
    const int left = m, right = m + m_pictureWidth;    // picture columns left … right − 1
    const int top = m, bottom = m + m_pictureHeight;   // picture rows top … bottom − 1
    const bool inPicture = y >= top && y < bottom;

    // Picture rows touch only the margins. With horizontal lenses each such row carries its own
    // shade in both side bands, kept one gap away from the picture and from the outer edge.
    if (inPicture) {
        fillSpan(row, 0, left, kPaper);
        fillSpan(row, right, m_width, kPaper);
        if (m_lens.horizontal) {
            const QRgb line = m_lines[size_t(y - top)];
            fillSpan(row, g, left - g, line);
            fillSpan(row, right + g, m_width - g, line);
        }
        return;
    }
    fillSpan(row, 0, m_width, kPaper);
    const bool above = y < top;
    // Vertical crop marks continue the left and right edges, clear of the corner.
    if ((above && y < top - g) || (!above && y >= bottom + g)) {
        fillSpan(row, left - t, left, kInk);
        fillSpan(row, right, right + t, kInk);
    }
    // Horizontal crop marks continue the top and bottom edges.
    if ((y >= top - t && y < top) || (y >= bottom && y < bottom + t)) {
        fillSpan(row, 0, left - g, kInk);
        fillSpan(row, right + g, m_width, kInk);
    }
    // With vertical lenses the bands above and below copy the per-column shades exactly over the
    // picture's columns, since m_lines then holds one entry per picture column.
    if (!m_lens.horizontal && ((above && y >= g && y < top - g) || (!above && y >= bottom + g && y < m_height - g)))
        std::copy(m_lines.begin(), m_lines.end(), row + left);
}

QImage marksAround(const LensSettings& lens, int pictureWidth, int pictureHeight)
{
    if (!lens.isValid() || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    const MarkPainter painter(lens, pictureWidth, pictureHeight, markLayout(lens.dpi));
    QImage marks(painter.width(), painter.height(), QImage::Format_ARGB32);
    if (marks.isNull())
        return {};
    // Transparent first, because paintRow never writes the picture's own pixels.
    marks.fill(Qt::transparent);
    for (int y = 0; y < marks.height(); ++y)
        painter.paintRow(reinterpret_cast<QRgb*>(marks.scanLine(y)), y);
    return marks;
}

} // namespace lenticular
