/*
 * Turns a paper's printable size into the preview box, places the picture in that box, and
 * converts lengths between inches and the project's units. Layout ties these together: it keeps
 * the paper size, the picture size and the margins. It builds the box again on each setPaper and
 * places the picture again on each change of paper or margins. While a drag runs it derives the
 * margins back from the picture's pixel position. A drag needs press() to hit the picture before
 * move() does anything, and release() or a new paper ends it.
 */
#include "print/previewgeometry.h"

#include <cmath>

namespace preview {

Box LayoutBox(float paperWidth, float paperHeight)
{
    // The default box is all zeros, including pixelsPerInch, which move() treats as nothing to
    // drag on.
    Box b;
    // A paper without an area has nothing to show (and nothing to divide by).
    if (!(paperWidth > 0) || !(paperHeight > 0) || !std::isfinite(paperWidth) || !std::isfinite(paperHeight))
        return b;
    // Cross-multiplying compares the paper's proportions with 470:560 without dividing. True means
    // the paper is relatively wider, so width is the limit. For 8 x 10.5 inches, 4480 < 4935, so
    // the else branch gives height 560, width 426, x 145, y 13 and 53.33 pixels per inch.
    if (paperWidth * kBoxMaxHeight > paperHeight * kBoxMaxWidth) {
        b.width = kBoxMaxWidth;
        b.height = int(paperHeight * kBoxMaxWidth / paperWidth);
        b.x = kBoxLeft;
        b.y = kBoxCentreY - b.height / 2;
        b.pixelsPerInch = kBoxMaxWidth / paperWidth;
    } else {
        b.height = kBoxMaxHeight;
        b.width = int(paperWidth * kBoxMaxHeight / paperHeight);
        b.x = kBoxCentreX - b.width / 2;
        b.y = kBoxTop;
        b.pixelsPerInch = kBoxMaxHeight / paperHeight;
    }
    return b;
}

// Each of the four values is truncated on its own. At 53.33 pixels per inch, a 0.5 inch margin
// gives left 26.
QRect PlacePicture(float marginLeft, float marginTop, float pictureWidthInches, float pictureHeightInches,
                   float pixelsPerInch)
{
    return QRect(int(marginLeft * pixelsPerInch), int(marginTop * pixelsPerInch), int(pictureWidthInches * pixelsPerInch),
                 int(pictureHeightInches * pixelsPerInch));
}

// Returning 0 for an unknown unit is what formatLength and parseLength test before multiplying or
// dividing by the factor.
double unitsPerInch(int unit)
{
    switch (unit) {
    case 0: return 1.0;
    case 1: return 2.54;
    case 2: return 25.4;
    default: return 0.0;
    }
}

namespace {
// The unit as the program writes it, and the ASCII form a user may type.
struct UnitNames {
    const char* shown;
    const char* typed;
};

UnitNames unitNames(int unit)
{
    switch (unit) {
    case 0: return {"英寸", "inch"};
    case 1: return {"厘米", "cm"};
    case 2: return {"毫米", "mm"};
    default: return {"", ""};
    }
}
} // namespace

QString formatLength(float inches, int unit)
{
    const double factor = unitsPerInch(unit);
    if (factor == 0)
        return QString();
    return QString::number(double(inches) * factor, 'f', 2) + QString::fromUtf8(unitNames(unit).shown);
}

// At most one suffix is stripped: the Chinese name first, then the ASCII one, ignoring case. For
// example, "1.27 CM" in unit 1 becomes 1.27, which is 0.5 inch.
bool parseLength(const QString& text, int unit, float* inches)
{
    const double factor = unitsPerInch(unit);
    if (factor == 0)
        return false;
    QString number = text.trimmed();
    const UnitNames names = unitNames(unit);
    for (const char* name : {names.shown, names.typed}) {
        const QString suffix = QString::fromUtf8(name);
        if (number.endsWith(suffix, Qt::CaseInsensitive)) {
            number = number.left(number.size() - suffix.size()).trimmed();
            break;
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    *inches = float(value / factor);
    // A value that parsed can still be out of float's range after the division; the result is
    // false then, though *inches has been written.
    return std::isfinite(*inches);
}

Layout::Layout(float paperWidth, float paperHeight, float pictureWidthInches, float pictureHeightInches, bool canDrag)
    : m_paperWidth(paperWidth),
      m_paperHeight(paperHeight),
      m_pictureWidthInches(pictureWidthInches),
      m_pictureHeightInches(pictureHeightInches),
      m_canDrag(canDrag)
{
    // At this point the margins are still zero, so the picture starts at the box's top-left.
    setPaper(paperWidth, paperHeight);
}

void Layout::setPaper(float paperWidth, float paperHeight)
{
    m_paperWidth = paperWidth;
    m_paperHeight = paperHeight;
    m_box = LayoutBox(paperWidth, paperHeight);
    // m_grab is in pixels of the old box's scale, so a drag cannot carry on across a change of
    // paper.
    m_dragging = false;
    place();
}

void Layout::setMargins(float left, float top)
{
    m_marginLeft = left;
    m_marginTop = top;
    place();
}

void Layout::place()
{
    m_picture = PlacePicture(m_marginLeft, m_marginTop, m_pictureWidthInches, m_pictureHeightInches, m_box.pixelsPerInch);
}

bool Layout::press(QPoint pos)
{
    // The hit test works in box-relative pixels, the same frame as m_picture, and is half-open on
    // the right and bottom.
    const int a = pos.x() - m_box.x;
    const int b = pos.y() - m_box.y;
    m_dragging = m_picture.left() <= a && a < m_picture.left() + m_picture.width() && m_picture.top() <= b &&
                 b < m_picture.top() + m_picture.height();
    if (m_dragging)
        m_grab = QPoint(a - m_picture.left(), b - m_picture.top());
    return m_dragging;
}

bool Layout::move(QPoint pos)
{
    // A positive pixelsPerInch is required because the margins below divide by it.
    if (!m_dragging || !m_canDrag || !(m_box.pixelsPerInch > 0))
        return false;
    // The picture follows the mouse to the pixel; the margins are derived
    // from it, so they are multiples of one preview pixel.
    m_picture.moveTo(pos.x() - m_grab.x() - m_box.x, pos.y() - m_grab.y() - m_box.y);
    // The margins are not clamped: a drag past the box's left or top edge gives negative margins.
    // At 53.33 pixels per inch, left 40 gives 0.75 inch.
    m_marginLeft = m_picture.left() / m_box.pixelsPerInch;
    m_marginTop = m_picture.top() / m_box.pixelsPerInch;
    return true;
}

} // namespace preview
