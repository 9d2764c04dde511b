/*
 * Drives the photo correction dialog around four pictures: the layer's left image as reference,
 * the corrected right image, the view the frame shows and a grid overlay. Shift, scale and angle
 * changes go through RebuildCorrected(), which redraws the right image, reapplies the bend once a
 * control point was dragged, and calls DrawView(). Zoom, scroll and layout changes only call
 * DrawView(). An event filter on the dialog and its children sends keys, wheel turns and frame
 * mouse events to the handlers below, which keep their numbers in s with offsets in image pixels.
 */
#include "tools/photorevise.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "model/imaging.h"
#include "model/layer.h"
#include "tools/imageframe.h"
#include "tools/scrollaction.h"
#include "tools/toolcursors.h"
#include "ui/prompter.h"

namespace {

constexpr int kBarSize = 17;
constexpr int kBottomBand = 75;     // scroll bar and the OK / Cancel row under the picture
constexpr float kMinZoom = 0.1f;
constexpr float kMaxZoom = 4.0f;

// Opaque colours for the grid curves, the guide lines every 20 pixels, the picked guide line and
// the line between the panes.
constexpr QRgb kGridColour = 0xFFFF0000;
constexpr QRgb kGuideColour = 0xFF000000;
constexpr QRgb kHighlightColour = 0xFF00FF00;
constexpr QRgb kDividerColour = 0xFF0000FF;

QPen pen(QRgb argb)
{
    QPen p{QColor::fromRgba(argb)};
    p.setWidth(1);
    return p;
}

} // namespace

CPhotoRevise::CPhotoRevise(Layer& layer, QWidget* parent)
    : QDialog(parent), m_layer(layer), m_reference(layer.leftImage)
{
    setWindowTitle(QStringLiteral("照片校正"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setMinimumSize(320, 200);

    m_frame = new ImageFrame(this);
    m_frame->setImage(&m_view);
    m_frame->setCursor(toolCursor(155));
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    // Nothing on screen tells about the keys otherwise.
    m_keyHint = new QLabel(QStringLiteral("Tab 叠加/并排　方向键 移动右图　滚轮 缩放　Shift+滚轮 旋转　Ctrl+滚轮 比例　空格+拖动 平移"), this);
    m_keyHint->setObjectName(QStringLiteral("keyHint"));
    connect(m_ok, &QPushButton::clicked, this, &CPhotoRevise::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CPhotoRevise::reject);
    connect(m_hbar, &QScrollBar::actionTriggered, this, [this](int a) { onScrollAction(true, a); });
    connect(m_vbar, &QScrollBar::actionTriggered, this, [this](int a) { onScrollAction(false, a); });

    // Keys are the dialog's own: no child gets one, so Enter and Escape do
    // not end it and Tab does not move the focus.
    installEventFilter(this);
    // Only children that already exist get the filter, so every widget is created above this loop.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    // The corrected picture takes the left image's size, so both panes share one scroll range and
    // one set of image coordinates.
    m_wL = m_reference.width();
    m_hL = m_reference.height();
    s.controlPoints = photo::startGrid(m_wL, m_hL);
    m_corrected = photo::startCorrected(layer.rightImage, m_wL, m_hL);
    // No window exists yet; the failure is kept in m_memory and reported by showEvent().
    if (m_corrected.isNull())
        m_memory.raise();

    resize(1030, 560);
    layoutFor(width(), height(), true);
}

CPhotoRevise::~CPhotoRevise() = default;

QWidget* CPhotoRevise::frame() const { return m_frame; }

void CPhotoRevise::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_memory.showOnce(this, QStringLiteral("内存申请错误！"));
}

void CPhotoRevise::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutFor(width(), height(), false);
}

void CPhotoRevise::layoutFor(int cx, int cy, bool start)
{
    if (!m_frame)
        return;
    // Example: 1030 x 560 gives a 1013 x 485 frame; side by side each pane is 506 wide and the
    // view 1012, so an odd frame loses one column.
    const int frameW = std::max(cx - kBarSize, 2), frameH = std::max(cy - kBottomBand, 1);
    m_frame->setGeometry(0, 0, frameW, frameH);
    m_hbar->setGeometry(0, frameH, frameW, kBarSize);
    m_vbar->setGeometry(cx - kBarSize - 1, 0, kBarSize, frameH);
    m_cancel->setGeometry(cx - 90, cy - 40, 50, 23);
    m_ok->setGeometry(cx - 150, cy - 40, 50, 23);
    m_keyHint->setGeometry(8, cy - 40, std::max(cx - 166, 0), 23);

    s.viewHeight = frameH;
    s.viewWidth = s.sideBySide ? frameW / 2 : frameW;
    m_view = img::create(s.sideBySide ? 2 * s.viewWidth : s.viewWidth, s.viewHeight);
    m_grid = img::create(s.sideBySide ? s.viewWidth : std::max(s.viewWidth / 2, 1), s.viewHeight);
    if (m_view.isNull() || m_grid.isNull())
        m_memory.raise();

    if (start) {
        // Centred; an image smaller than the pane gets a negative offset.
        s.scrollX = (m_wL - s.viewWidth) / 2;
        s.scrollY = (m_hL - s.viewHeight) / 2;
    }
    fitAxis(m_hbar, s.scrollX, m_wL, s.viewWidth, 1.0);
    fitAxis(m_vbar, s.scrollY, m_hL, s.viewHeight, 1.0);
    DrawView();
}

// One direction of scrolling after the zoom or the pane changed: a picture
// larger than the pane scrolls (its offset scaled by factor and kept inside
// the range, so that view and bar agree); a smaller one is centred and its
// bar disabled.
void CPhotoRevise::fitAxis(QScrollBar* bar, int& scroll, int imageSize, int viewSize, double factor)
{
    // Example: image 2000, pane 1000 and zoom 2 show 500 image pixels, so the limit is 1500; an
    // 800-pixel image in a 1013 pane at zoom 1 is centred at -106.
    if (viewSize < s.zoom * imageSize) {
        const int limit = std::max(int(imageSize - viewSize / s.zoom), 0);
        scroll = std::clamp(int(scroll * factor), 0, limit);
        bar->setEnabled(true);
        bar->setRange(0, limit);
        bar->setPageStep(std::max(limit / 100, 1));
        bar->setValue(scroll);
    } else {
        scroll = int((imageSize - viewSize / s.zoom) / 2);
        bar->setRange(0, 0);
        bar->setEnabled(false);
    }
}

void CPhotoRevise::onScrollAction(bool horizontal, int action)
{
    QScrollBar* bar = horizontal ? m_hbar : m_vbar;
    int& scroll = horizontal ? s.scrollX : s.scrollY;
    const int limit = bar->maximum();
    // Setting the slider position inside this slot replaces the move the bar was about to make, so
    // line steps jump to either end as scrollTarget() decides.
    const int target = std::clamp(scrollTarget(action, scroll, limit, bar->sliderPosition()), 0, limit);
    bar->setSliderPosition(target);
    scroll = target;
    DrawView();
}

void CPhotoRevise::RebuildCorrected()
{
    // Without a corrected picture, transform changes do nothing.
    if (m_corrected.isNull())
        return;
    photo::Transform t;
    t.angle = s.angle;
    t.rightScale = s.rightScale;
    t.shiftX = s.shiftX;
    t.shiftY = s.shiftY;
    // The right image is redrawn from the layer each time and the bend reapplied to that fresh
    // result, so bends never pile up.
    photo::drawCorrected(m_corrected, m_layer.rightImage, t);
    if (s.warpActive)
        WarpVertical();
    DrawView();
}

void CPhotoRevise::WarpVertical()
{
    QImage warped = photo::warpVertical(m_corrected, s.controlPoints);
    if (!warped.isNull())
        m_corrected = std::move(warped);
}

void CPhotoRevise::drawGrid()
{
    m_grid.fill(0);
    QPainter p(&m_grid);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(kGridColour));
    QPointF pts[16];
    for (int i = 0; i < 16; ++i) {
        const photo::ControlPoint& c = s.controlPoints[size_t(i)];
        // Image coordinates to pane pixels: zoom 2 and scroll 100 put a point at x 150 on pane x
        // 100.
        pts[i] = QPointF(s.zoom * (c.x - s.scrollX), s.zoom * (c.y - s.scrollY));
    }
    // Columns are straight lines from top to bottom point; each row is the cubic Bezier through
    // its four points, the same row curves warpVertical() bends with.
    for (int c = 0; c < 4; ++c)
        p.drawLine(pts[c], pts[12 + c]);
    for (int r = 0; r < 4; ++r) {
        QPainterPath path(pts[4 * r]);
        path.cubicTo(pts[4 * r + 1], pts[4 * r + 2], pts[4 * r + 3]);
        p.drawPath(path);
    }
}

void CPhotoRevise::DrawView()
{
    if (m_view.isNull())
        return;
    // Opaque black shows wherever a centred small image leaves the pane empty.
    m_view.fill(0xFF000000);
    // The image area the pane shows: a 1000-pixel pane at zoom 2 takes 500 image pixels from the
    // scroll offset.
    const QRectF src(s.scrollX, s.scrollY, int(s.viewWidth / s.zoom), int(s.viewHeight / s.zoom));
    const QRectF pane(0, 0, s.viewWidth, s.viewHeight);
    {
        // The painter ends with this block, before overlayMix() writes m_view's bytes directly.
        QPainter p(&m_view);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!m_reference.isNull())
            p.drawImage(pane, m_reference, src);
        if (s.sideBySide) {
            if (!m_corrected.isNull())
                p.drawImage(pane.translated(s.viewWidth, 0), m_corrected, src);
            if (!m_grid.isNull()) {
                drawGrid();
                p.drawImage(QPointF(s.viewWidth, 0), m_grid);
            }
            p.setPen(pen(kGuideColour));
            for (int n = 0; n < s.viewHeight / 20; ++n)
                p.drawLine(0, 20 * n, 2 * s.viewWidth, 20 * n);
            p.setPen(pen(kHighlightColour));
            p.drawLine(0, 20 * s.guideLine, 2 * s.viewWidth, 20 * s.guideLine);
            p.setPen(pen(kDividerColour));
            p.drawLine(s.viewWidth - 1, 0, s.viewWidth - 1, s.viewHeight);
            p.drawLine(s.viewWidth, 0, s.viewWidth, s.viewHeight);
        }
    }
    if (!s.sideBySide && !m_corrected.isNull()) {
        QImage right = img::create(s.viewWidth, s.viewHeight);
        if (!right.isNull()) {
            QPainter p(&right);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(pane, m_corrected, src);
            // Ended so every painted pixel is in place before overlayMix() reads them.
            p.end();
            // Red stays from the reference while blue and green come from the corrected picture.
            photo::overlayMix(m_view, right);
        }
    }
    m_frame->update();
}

void CPhotoRevise::onPress(const QPoint& pos)
{
    const int x = pos.x(), y = pos.y();
    // Picking happens only side by side; a press while panning just records where the drag starts.
    if (s.sideBySide && !s.panning) {
        // Nearest guide line: y 47 gives (47 + 10) / 20 = 2, the line at 40. A press in the left
        // pane changes only this.
        s.guideLine = (y + 10) / 20;
        s.pickedPoint = -1;
        const int cellW = m_wL / 3, cellH = m_hL / 3;
        if (x > s.viewWidth && cellW > 0 && cellH > 0) {
            // The nearest point of the starting grid.
            const int column = (int((x - s.viewWidth) / s.zoom) + m_wL / 6 + s.scrollX) / cellW;
            const int row = (int(y / s.zoom) + m_hL / 6 + s.scrollY) / cellH;
            // The pick uses the starting grid's cells, not where dragged points now lie: width
            // 900, zoom 1, scroll 0 and a click at image x 460 give (460 + 150) / 300 = 2.
            if (column >= 0 && column <= 3 && row >= 0 && row <= 3)
                s.pickedPoint = column + 4 * row;
        }
        DrawView();
    }
    s.lastX = x;
    s.lastY = y;
}

void CPhotoRevise::onDrag(const QPoint& pos)
{
    const int x = pos.x(), y = pos.y();
    if (s.panning) {
        s.scrollX += int((s.lastX - x) / s.zoom);
        s.scrollY += int((s.lastY - y) / s.zoom);
    } else if (s.pickedPoint >= 0) {
        s.warpActive = 1;
        // Only y moves, in image pixels: a 30-pixel drag at zoom 2 moves the point 15; the
        // corrected picture waits for the release.
        s.controlPoints[size_t(s.pickedPoint)].y += (y - s.lastY) / s.zoom;
    } else {
        return;
    }
    s.lastX = x;
    s.lastY = y;
    DrawView();
}

void CPhotoRevise::onRelease()
{
    if (s.panning)
        return;
    // Each release outside panning rebuilds, which also applies a bend dragged since the last one.
    RebuildCorrected();
    s.pickedPoint = -1;
}

void CPhotoRevise::onKeyPress(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        s.sideBySide = !s.sideBySide;
        // m_view keeps the width of the last layout; toggling only changes how much of it one pane
        // uses.
        s.viewWidth = s.sideBySide ? m_view.width() / 2 : m_view.width();
        if (s.sideBySide && m_grid.width() != s.viewWidth)
            m_grid = img::create(s.viewWidth, s.viewHeight);
        fitAxis(m_hbar, s.scrollX, m_wL, s.viewWidth, 1.0);
        fitAxis(m_vbar, s.scrollY, m_hL, s.viewHeight, 1.0);
        DrawView();
        break;
    }
    case Qt::Key_Left: --s.shiftX; RebuildCorrected(); break;
    case Qt::Key_Right: ++s.shiftX; RebuildCorrected(); break;
    case Qt::Key_Up: --s.shiftY; RebuildCorrected(); break;
    case Qt::Key_Down: ++s.shiftY; RebuildCorrected(); break;
    case Qt::Key_Space:
        if (!s.panning) {
            s.panning = 1;
            m_frame->setCursor(toolCursor(167));
        }
        break;
    default:
        break;
    }
}

void CPhotoRevise::onKeyRelease(QKeyEvent* event)
{
    // Auto-repeated releases are ignored, so panning lasts while the key is held.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        s.panning = 0;
        m_frame->setCursor(toolCursor(155));
    }
}

void CPhotoRevise::onWheel(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // Only the sign counts, so one notch or a large delta gives one step; a horizontal wheel is
    // used when there is no vertical delta.
    const int step = (delta.y() != 0 ? delta.y() : delta.x()) > 0 ? 1 : -1;
    // Only these four modifiers are compared, so others such as the keypad flag do not block a
    // gesture.
    const Qt::KeyboardModifiers keys =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->buttons() != Qt::NoButton)
        return;
    if (keys == Qt::NoModifier) {
        s.zoom = std::clamp(s.zoom + 0.05f * step, kMinZoom, kMaxZoom);
        const double factor = step > 0 ? 1.05 : 0.95;
        fitAxis(m_hbar, s.scrollX, m_wL, s.viewWidth, factor);
        fitAxis(m_vbar, s.scrollY, m_hL, s.viewHeight, factor);
        DrawView();
    } else if (keys == Qt::ShiftModifier) {
        // Shift turns by 0.05 degrees per notch, Ctrl scales by 0.001 per notch; other
        // combinations do nothing.
        s.angle += 0.05f * step;
        RebuildCorrected();
    } else if (keys == Qt::ControlModifier) {
        s.rightScale += 0.001f * step;
        RebuildCorrected();
    }
}

bool CPhotoRevise::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        onKeyPress(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease:
        onKeyRelease(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::ShortcutOverride:
        // Claimed, so that the key press itself arrives here.
        event->accept();
        return true;
    case QEvent::Wheel:
        onWheel(static_cast<QWheelEvent*>(event));
        return true;
    default:
        break;
    }
    // Mouse events count only on the frame; every press there is consumed, though only the left
    // button acts.
    if (watched == m_frame) {
        // The frame gets every kind of event; only mouse events are QMouseEvents.
        auto mouse = [event] { return static_cast<QMouseEvent*>(event); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (mouse()->button() == Qt::LeftButton)
                onPress(mouse()->position().toPoint());
            return true;
        case QEvent::MouseMove:
            if (mouse()->buttons() == Qt::LeftButton)
                onDrag(mouse()->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            if (mouse()->button() == Qt::LeftButton)
                onRelease();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CPhotoRevise::accept()
{
    // The result of the last rebuild, as it is shown; a dialog that could
    // not make its picture leaves the layer alone.
    if (!m_corrected.isNull())
        m_layer.rightImage = m_corrected.copy();
    QDialog::accept();
}
