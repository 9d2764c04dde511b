/*
 * A fixed-size, unfocusable button painted from a 9 × 16 silver pixmap with a black downward
 * triangle; while it is held down, a dark grey outline is drawn over it.
 */
#include "tools/bitmapbutton.h"

#include <QPainter>
#include <QPolygon>

namespace {

QPixmap dropDownBitmap()
{
    QPixmap pm(9, 16);
    pm.fill(QColor(192, 192, 192));
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(1, 6), QPoint(8, 6), QPoint(4, 10)}));
    return pm;
}

} // namespace

BitmapButton::BitmapButton(QWidget* parent) : QAbstractButton(parent), m_bitmap(dropDownBitmap())
{
    setFixedSize(m_bitmap.size());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void BitmapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_bitmap);
    if (isDown()) {
        p.setPen(Qt::darkGray);
        // Shrunk by one so that the one-pixel pen stays inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
