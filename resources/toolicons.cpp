/*
 * Paints the tool-bar pictures at run time, each into a transparent 16-pixel pixmap chosen by
 * command id, and builds the program icon at several sizes. draw switches on the id and combines
 * small helpers (page, photo, arrow, letter) with direct drawing. Each helper sets its own pen and
 * brush, so the order of helper calls within a case only decides what covers what. An id with no
 * case leaves the pixmap fully transparent.
 */
#include "resources/toolicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/commandids.h"

namespace {

constexpr int kSize = 16;
const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 244);
const QColor kRed(214, 48, 49);
const QColor kCyan(0, 168, 190);
const QColor kBlue(40, 90, 200);
const QColor kGreen(40, 150, 70);
const QColor kGold(230, 170, 30);

// A portrait sheet outlined in ink. The default rectangle suits most icons, and TestPage passes a
// wider one.
void page(QPainter& p, const QRectF& r = QRectF(3.5, 1.5, 10, 13))
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
}

// A framed picture in a pale version of the tint, with a hill in the full tint running from the
// bottom-left corner over three peaks to the bottom-right corner. The hill has no outline. It
// leaves the pen off and the brush set to the tint, so any case drawing after it must set its own
// pen, as PhotoCorrection does.
void photo(QPainter& p, const QRectF& r, const QColor& tint)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(tint.lighter(170));
    p.drawRect(r);
    QPainterPath hill;
    hill.moveTo(r.left() + 1, r.bottom());
    hill.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45);
    hill.lineTo(r.left() + r.width() * 0.65, r.top() + r.height() * 0.7);
    hill.lineTo(r.right() - 1, r.top() + r.height() * 0.35);
    hill.lineTo(r.right(), r.bottom());
    hill.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawPath(hill);
}

// A line with a round cap and a filled triangular head. u is the unit direction and n its normal.
// The head's base sits 3.5 back from the tip and spans 2.5 to either side. For example, (0.5, 9)
// to (6.5, 9) gives u = (1, 0), n = (0, 1) and a head at (6.5, 9), (3, 11.5), (3, 6.5). A
// zero-length arrow draws only the line and returns before dividing by len.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c)
{
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    if (len == 0)
        return;
    const QPointF u = d / len, n(-u.y(), u.x());
    QPolygonF head;
    head << to << to - u * 3.5 + n * 2.5 << to - u * 3.5 - n * 2.5;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
}

// Bold 10-pixel text centred in r (by default the whole icon). It changes the painter's font for
// anything drawn later.
void letter(QPainter& p, const QString& text, const QColor& c, const QRectF& r = QRectF(0, 0, kSize, kSize))
{
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

void draw(QPainter& p, int id)
{
    switch (id) {
    // A blank sheet with a gold cross in the top-right corner, made of two crossing diagonals.
    case cmd::New:
        page(p);
        p.setPen(QPen(kGold, 1.5));
        p.drawLine(QPointF(11, 1), QPointF(15, 5));
        p.drawLine(QPointF(15, 1), QPointF(11, 5));
        break;
    // A gold back panel with a lighter, slanted front flap drawn over its lower part.
    case cmd::Open:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kGold);
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        p.setBrush(kGold.lighter(140));
        p.drawPolygon(QPolygonF({{1.5, 13.5}, {4.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}}));
        break;
    // An arrow coming in from the left edge and ending inside the picture.
    case cmd::Import:
        photo(p, QRectF(5.5, 4.5, 10, 9), kGreen);
        arrow(p, {0.5, 9}, {6.5, 9}, kBlue);
        break;
    case cmd::Save:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(kInk.lighter(250));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        break;
    case cmd::SwapLeftRight:
        arrow(p, {2, 5}, {14, 5}, kRed);
        arrow(p, {14, 11}, {2, 11}, kCyan);
        break;
    // The three single-picture export cases share one arrow leaving toward the right edge and
    // differ only in tint.
    case cmd::ExportLeft:
        photo(p, QRectF(0.5, 3.5, 10, 9), kRed);
        arrow(p, {9, 8}, {15.5, 8}, kInk);
        break;
    case cmd::ExportRight:
        photo(p, QRectF(0.5, 3.5, 10, 9), kCyan);
        arrow(p, {9, 8}, {15.5, 8}, kInk);
        break;
    // The cyan block starts at 5.5 and overlaps the red one by a pixel, so the two colours meet
    // with no gap.
    case cmd::ExportAnaglyph:
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRect(QRectF(0.5, 3.5, 6, 9));
        p.setBrush(kCyan);
        p.drawRect(QRectF(5.5, 3.5, 6, 9));
        arrow(p, {10, 8}, {15.5, 8}, kInk);
        break;
    case cmd::ExportPair:
        photo(p, QRectF(0.5, 4.5, 6, 7), kRed);
        photo(p, QRectF(6.5, 4.5, 6, 7), kCyan);
        arrow(p, {11, 8}, {15.5, 8}, kInk);
        break;
    case cmd::LeftView:
        photo(p, QRectF(1.5, 2.5, 13, 11), kRed);
        letter(p, QStringLiteral("L"), kInk);
        break;
    case cmd::RightView:
        photo(p, QRectF(1.5, 2.5, 13, 11), kCyan);
        letter(p, QStringLiteral("R"), kInk);
        break;
    // Two discs joined by a short ink bridge between 7.5 and 8.5, drawn with the pen set for the
    // discs.
    case cmd::AnaglyphView:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kRed);
        p.drawEllipse(QRectF(0.5, 4.5, 7, 7));
        p.setBrush(kCyan);
        p.drawEllipse(QRectF(8.5, 4.5, 7, 7));
        p.drawLine(QPointF(7.5, 7), QPointF(8.5, 7));
        break;
    case cmd::PhotoCorrection:
        photo(p, QRectF(1.5, 1.5, 11, 10), kGreen);
        p.setPen(QPen(kRed, 1.2));
        p.drawLine(QPointF(0, 8), QPointF(16, 5));
        p.drawLine(QPointF(0, 13), QPointF(16, 10));
        break;
    // The only case, besides About, that turns on antialiasing, for the curves. The setting lasts
    // only as long as this icon's painter. The three red squares are 3 × 3 and centred on the
    // listed points.
    case cmd::ContourTool: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kBlue, 1.3));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(3, 12);
        path.cubicTo(0, 4, 10, 0, 13, 6);
        path.cubicTo(15, 11, 8, 15, 3, 12);
        p.drawPath(path);
        p.setBrush(kRed);
        p.setPen(Qt::NoPen);
        for (QPointF a : {QPointF(3, 12), QPointF(13, 6), QPointF(6, 3)})
            p.drawRect(QRectF(a.x() - 1.5, a.y() - 1.5, 3, 3));
        break;
    }
    case cmd::LocalPatch:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 5.5, 13, 8));
        p.setBrush(kGold);
        p.drawPolygon(QPolygonF({{6, 10}, {12, 1}, {15, 3}, {9, 11.5}}));
        break;
    case cmd::Animation:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kInk.lighter(300));
        p.drawRect(QRectF(0.5, 2.5, 15, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({{5.5, 5}, {11.5, 8}, {5.5, 11}}));
        break;
    // Three squares stepping 3 pixels down and right. Each one covers part of the one before, and
    // the last, in front, is cyan.
    case cmd::SimulateFrames:
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(i == 2 ? kCyan : kPaper);
            p.drawRect(QRectF(1.5 + i * 3, 1.5 + i * 3, 8, 8));
        }
        break;
    case cmd::TestPage:
        page(p, QRectF(2.5, 1.5, 11, 13));
        p.setPen(QPen(kInk, 1));
        // Ticks at x = 4, 6, 8, 10, 12. Those where x % 4 == 0 (4, 8, 12) run to 9, and the others
        // (6, 10) stop at 7.
        for (int x = 4; x <= 12; x += 2)
            p.drawLine(QPointF(x + 0.5, 4), QPointF(x + 0.5, x % 4 == 0 ? 9 : 7));
        break;
    case cmd::Print:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(kInk.lighter(220));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    case cmd::About:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kBlue, 1));
        p.setBrush(kBlue.lighter(180));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        letter(p, QStringLiteral("?"), kBlue.darker(150));
        break;
    default:
        break;
    }
}

} // namespace

// The painter must end before the pixmap is handed to QIcon. The transparent fill is needed
// because a new QPixmap's contents are undefined.
QIcon toolIcon(int commandId)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    draw(p, commandId);
    p.end();
    return QIcon(pixmap);
}

QIcon programIcon()
{
    // The same picture as the installed vemo.svg: two offset frames, red
    // and cyan, on a dark tile.
    QIcon icon;
    // The design is drawn once in 64-unit coordinates and scaled to each size, giving QIcon a
    // pixmap per size to choose from. At 16 the factor is 0.25, so the 5-unit frame strokes come
    // out 1.25 pixels wide.
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2b, 0x2f, 0x3a));
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xe0, 0x3a, 0x3a), 5));
        p.drawRoundedRect(QRectF(10, 14, 34, 36), 3, 3);
        p.setPen(QPen(QColor(0x16, 0xb5, 0xc9), 5));
        p.drawRoundedRect(QRectF(20, 14, 34, 36), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf0, 0xf0, 0xe8, 216));
        // The pale, partly transparent hill is drawn last, over both frames.
        p.drawPolygon(QPolygonF({{16, 44}, {27, 28}, {34, 37}, {40, 30}, {48, 44}}));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
