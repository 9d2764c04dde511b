#pragma once
// Registration marks around an interlaced picture, on a white margin of
// half an inch: crop marks that continue the picture's edges outwards from
// its corners, and a band of lines at the lens pitch along the two sides the
// lenses cross (above and below the picture for vertical lenses, left and
// right of it for horizontal ones), in phase with the picture, so the sheet
// can be laid on the print line on line.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

#include "lenticular/lens.h"

namespace lenticular {

struct MarkLayout {
    int margin = 0;      // white border on every side, pixels
    int gap = 0;         // between the picture and its marks
    int thickness = 1;   // of the crop marks
};
// Half an inch of margin; a quarter of it as gap.
MarkLayout markLayout(double dpi);

class MarkPainter {
public:
    // The picture is pictureWidth × pictureHeight pixels, inside a margin of layout.margin.
    MarkPainter(const LensSettings& lens, int pictureWidth, int pictureHeight, const MarkLayout& layout);

    int width() const { return m_width; }
    int height() const { return m_height; }
    QRect picture() const { return {m_layout.margin, m_layout.margin, m_pictureWidth, m_pictureHeight}; }
    // Paints row y of the whole output, margins and marks, leaving the
    // picture's own pixels in that row alone.
    void paintRow(QRgb* row, int y) const;

private:
    LensSettings m_lens;
    MarkLayout m_layout;
    int m_pictureWidth, m_pictureHeight, m_width, m_height;
    std::vector<QRgb> m_lines;   // the pitch lines by picture column (or row, for horizontal lenses)
};

// The margin and its marks alone, around a picture of that size at
// lens.dpi, the picture's place left transparent: what a preview lays
// around the picture it shows. Null when the lens is not usable.
QImage marksAround(const LensSettings& lens, int pictureWidth, int pictureHeight);

} // namespace lenticular
