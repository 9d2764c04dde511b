/*
 * Builds the photo tools' cursors by painting them onto a 32 by 32 transparent pixmap, each with
 * its own hot spot. toolCursor keeps every cursor it has made, so each id is painted only on its
 * first request. An id the switch does not know gets the standard arrow, which is then kept under
 * that id as well.
 */
#include "tools/toolcursors.h"

#include <QPainter>
#include <QPixmap>

#include <map>

namespace {

// Every cursor starts from this fully transparent pixmap, so only the drawn strokes show over the
// picture.
QPixmap canvas()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    return pm;
}

// Drawn twice, white under black, so the cursor shows on any picture.
template <typename F> void outlined(QPainter& p, F draw)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    draw(p);
    p.setPen(QPen(Qt::black, 1));
    draw(p);
}

// Each case ends the painter before the pixmap goes into QCursor, because the pixmap is still
// being painted on until then.
QCursor make(int id)
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    switch (id) {
    case 155:   // pen, its tip at the bottom-left
        outlined(p, [](QPainter& q) {
            q.drawLine(2, 29, 6, 20);
            q.drawLine(2, 29, 11, 25);
            q.drawLine(6, 20, 24, 2);
            q.drawLine(11, 25, 29, 7);
            q.drawLine(24, 2, 29, 7);
        });
        p.end();
        // The hot spot (2, 29) is the pen's tip, where the two strokes starting at that point
        // meet.
        return QCursor(pm, 2, 29);
    case 156:   // round target
        outlined(p, [](QPainter& q) {
            q.drawEllipse(QPointF(15.5, 15.5), 10, 10);
            q.drawEllipse(QPointF(15.5, 15.5), 3, 3);
            q.drawLine(15, 0, 15, 8);
            q.drawLine(15, 23, 15, 31);
            q.drawLine(0, 15, 8, 15);
            q.drawLine(23, 15, 31, 15);
        });
        p.end();
        return QCursor(pm, 15, 15);
    case 157:   // thin cross
        // The cross is drawn once in black, with no white outline, so it stays one pixel thin.
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(15, 2, 15, 28);
        p.drawLine(2, 15, 28, 15);
        p.end();
        return QCursor(pm, 15, 15);
    case 167:   // large circle
        outlined(p, [](QPainter& q) { q.drawEllipse(QPointF(15.5, 15.5), 14, 14); });
        p.end();
        return QCursor(pm, 15, 15);
    default:
        p.end();
        return QCursor(Qt::ArrowCursor);
    }
}

} // namespace

QCursor toolCursor(int id)
{
    // Lives for the whole program. For example, a second toolCursor(156) returns the copy made by
    // the first call without painting again.
    static std::map<int, QCursor> cache;
    auto it = cache.find(id);
    if (it == cache.end())
        it = cache.emplace(id, make(id)).first;
    return it->second;
}
