#pragma once
// Geometry of the print layout preview: the printable area of the paper
// scaled into a box of at most 470 x 560 pixels centred on (358, 295) of the
// dialog, the picture placed on it at its real size, and the drag that sets
// the picture's margins. Coordinates are the dialog's client pixels; lengths
// on paper are inches.

#include <QPoint>
#include <QRect>
#include <QString>

namespace preview {

constexpr int kBoxMaxWidth = 470;
constexpr int kBoxMaxHeight = 560;
constexpr int kBoxCentreX = 358;
constexpr int kBoxCentreY = 295;
// Where a box of full width or full height starts: a few pixels up and
// left of the centre above, as the dialog has always drawn it.
constexpr int kBoxLeft = 120;
constexpr int kBoxTop = 13;

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    float pixelsPerInch = 0;
    QRect rect() const { return QRect(x, y, width, height); }
};

// The box for a paper of this printable size, keeping its proportions.
Box LayoutBox(float paperWidth, float paperHeight);
// The picture's rectangle inside the box.
QRect PlacePicture(float marginLeft, float marginTop, float pictureWidthInches, float pictureHeightInches,
                   float pixelsPerInch);

// Project units: 0 inch, 1 centimetre, 2 millimetre.
double unitsPerInch(int unit);   // 0 for an unknown unit
// "0.50英寸", "1.27厘米" or "12.70毫米"; empty for an unknown unit.
QString formatLength(float inches, int unit);
// Reads a length typed in the unit (its Chinese or ASCII name may stay on it).
// False for text that is not a number, and for an unknown unit.
bool parseLength(const QString& text, int unit, float* inches);

// The picture on the paper and the drag that moves it.
class Layout {
public:
    Layout(float paperWidth, float paperHeight, float pictureWidthInches, float pictureHeightInches, bool canDrag);

    // A new paper (another printer or form): margins stay, the box is laid out again.
    void setPaper(float paperWidth, float paperHeight);
    void setCanDrag(bool canDrag) { m_canDrag = canDrag; }
    // Margins in inches; the picture is placed again.
    void setMargins(float left, float top);

    // Mouse in dialog client pixels. press() tells whether a drag started;
    // move() whether the picture moved (and the margins changed).
    bool press(QPoint pos);
    bool move(QPoint pos);
    void release() { m_dragging = false; }

    const Box& box() const { return m_box; }
    QRect picture() const { return m_picture; }   // relative to the box
    bool dragging() const { return m_dragging; }
    float marginLeft() const { return m_marginLeft; }
    float marginTop() const { return m_marginTop; }
    float paperWidth() const { return m_paperWidth; }
    float paperHeight() const { return m_paperHeight; }
    float pictureWidthInches() const { return m_pictureWidthInches; }
    float pictureHeightInches() const { return m_pictureHeightInches; }

private:
    void place();

    float m_paperWidth, m_paperHeight;
    float m_pictureWidthInches, m_pictureHeightInches;
    float m_marginLeft = 0, m_marginTop = 0;
    bool m_canDrag;
    bool m_dragging = false;
    QPoint m_grab;
    Box m_box;
    QRect m_picture;
};

} // namespace preview
