/*
 * Runs the patch dialog: it lays out the tool row, picture area, scroll bars and key hint, and
 * turns mouse, key and wheel input into state changes and worker commands. Every event for the
 * dialog and its children passes through eventFilter, which hands input to the onPress, onMove,
 * onKey and onWheel handlers. Dabs go to a PatchWorker through issue(), which sends a snapshot of
 * the state. Redraw waits for the worker to go idle before painting the current picture into
 * m_view, which the frame shows with the clone cross drawn over it. With a pair, the worker is
 * stopped and rebuilt on each change of picture.
 */
#include "tools/patchdlg.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

#include "model/imaging.h"
#include "tools/bitmapbutton.h"
#include "tools/imageframe.h"
#include "tools/scrollaction.h"
#include "tools/toolcursors.h"
#include "ui/prompter.h"

namespace {

// The picture area starts this far down the dialog, so the frame's mouse positions already count
// from it.
constexpr int kTop = 36;        // the picture area starts under the tool row
constexpr int kBarSize = 17;
constexpr int kHintHeight = 20;   // the key hint under the horizontal bar
// The partial repaint covers a 72-pixel square, wider than the 48-pixel brush, so the whole dab
// lies inside it.
constexpr int kSquare = 72;     // the part repainted after a dab
constexpr float kMinZoom = 0.1f;
constexpr int kPictureChoiceX = 375;   // 左图 / 右图, between the read-out and OK
constexpr int kPairMinWidth = 640;     // room for that choice left of OK

// A 20 x 20 checkerboard cell with grey squares at top-left and bottom-right; it stays null when
// the image cannot be created, which the constructor treats as running out of memory.
QImage checkerTile()
{
    QImage tile = img::create(20, 20);
    if (tile.isNull())
        return tile;
    tile.fill(0xFFFFFFFF);
    QPainter p(&tile);
    p.fillRect(0, 0, 10, 10, QColor(128, 128, 128));
    p.fillRect(10, 10, 10, 10, QColor(128, 128, 128));
    return tile;
}

} // namespace

CPatch::CPatch(QImage image, QWidget* parent) : CPatch(std::move(image), QImage(), parent) {}

CPatch::CPatch(QImage left, QImage right, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("补图操作窗口"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    m_pictures[LeftPicture] = std::move(left);
    m_pictures[RightPicture] = std::move(right);
    // The pixel copy expects ARGB32, so other formats are converted here once.
    for (QImage& picture : m_pictures)
        if (!picture.isNull() && picture.format() != QImage::Format_ARGB32)
            picture = picture.convertToFormat(QImage::Format_ARGB32);
    // A pair needs the wider minimum so that the picture choice at x 375 still fits left of OK.
    setMinimumSize(hasRightPicture() ? kPairMinWidth : 520, 240);

    m_modes = new QButtonGroup(this);
    const char* const names[] = {"补图", "擦除", "透明"};
    const int xs[] = {8, 70, 140};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(names[i]), this);
        radio->setGeometry(xs[i], 8, 52, 20);
        radio->setFocusPolicy(Qt::NoFocus);
        // Button ids 0 to 2 match the Mode values, so the id can be stored as s.mode directly.
        m_modes->addButton(radio, i);
    }
    m_modes->button(PatchMode)->setChecked(true);
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { s.mode = id; });

    if (hasRightPicture()) {
        m_pictureChoice = new QButtonGroup(this);
        const char* const pictures[] = {"左图", "右图"};
        for (int i = 0; i < 2; ++i) {
            auto* radio = new QRadioButton(QString::fromUtf8(pictures[i]), this);
            radio->setGeometry(kPictureChoiceX + i * 56, 8, 52, 20);
            radio->setFocusPolicy(Qt::NoFocus);
            radio->setToolTip(
                QStringLiteral("在左图和右图之间切换，两张图各自保留修补，确定时一并应用"));
            m_pictureChoice->addButton(radio, i);
        }
        m_pictureChoice->button(LeftPicture)->setChecked(true);
        connect(m_pictureChoice, &QButtonGroup::idClicked, this, &CPatch::showPicture);
    }

    m_toleranceButton = new BitmapButton(this);
    m_toleranceButton->move(122, 10);
    m_levelButton = new BitmapButton(this);
    m_levelButton->move(192, 10);
    connect(m_toleranceButton, &QAbstractButton::clicked, this, [this] { openSlider(EraseMode); });
    connect(m_levelButton, &QAbstractButton::clicked, this, [this] { openSlider(TransparentMode); });

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, 100);
    m_slider->setTickPosition(QSlider::NoTicks);
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->hide();
    // Position 0 to 100 maps to level 0 to 255; for example, 50 gives 50 * 255 / 100 = 127.
    // Tolerance takes the position unchanged.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (s.mode == TransparentMode)
            s.level = position * 255 / 100;
        else if (s.mode == EraseMode)
            s.tolerance = position;
    });
    connect(m_slider, &QSlider::sliderMoved, this, [this](int position) {
        QToolTip::showText(QCursor::pos(), QString::number(position), m_slider);
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { m_slider->hide(); });

    // Empty until the mouse first reports a position.
    m_readOut = new QLabel(this);
    m_readOut->setObjectName(QStringLiteral("readOut"));
    m_readOut->setGeometry(215, 10, 150, 18);
    m_keyHint = new QLabel(QStringLiteral("Ctrl+单击 取源点/取色　A/S/D 补图/擦除/透明　+/− 容差/透明度　滚轮 缩放　空格+拖动 平移"), this);
    m_keyHint->setObjectName(QStringLiteral("keyHint"));

    m_frame = new ImageFrame(this);
    m_frame->setImage(&m_view);
    m_frame->setOverlay([this](QPainter& p) { drawCross(p); });
    m_frame->setCursor(toolCursor(155));
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    connect(m_hbar, &QScrollBar::actionTriggered, this, [this](int a) { onScrollAction(true, a); });
    connect(m_vbar, &QScrollBar::actionTriggered, this, [this](int a) { onScrollAction(false, a); });

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CPatch::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CPatch::reject);

    // Filtering the dialog and every child sends keys and wheel turns to the same handlers,
    // whichever widget has focus.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    m_checker = checkerTile();
    if (current().isNull() || m_checker.isNull()) {
        // Only flags the shortage; showEvent displays it once the dialog is visible.
        m_memory.raise();
    } else {
        // The worker copies the picture and builds the brush for zoom 1.
        m_worker = std::make_unique<PatchWorker>(current(), inputs());
    }
    resize(720, 530 + kHintHeight);
    // Sets the view size and scroll before the first Redraw, which waits for the worker to finish
    // its first copy.
    layoutFor(width(), height());
    if (m_worker) {
        m_worker->waitIdle();
        // A worker that could not copy the picture still exists, so the shortage is flagged here.
        if (!m_worker->hasPixels())
            m_memory.raise();
    }
}

CPatch::~CPatch()
{
    // The dialog may close without done() being called, so the worker is stopped here too.
    if (m_worker)
        m_worker->stop();
}

QWidget* CPatch::frame() const { return m_frame; }

QAbstractButton* CPatch::modeButton(int mode) const { return m_modes->button(mode); }

QAbstractButton* CPatch::pictureButton(int picture) const
{
    return m_pictureChoice ? m_pictureChoice->button(picture) : nullptr;
}

int CPatch::brushSize()
{
    if (!m_worker)
        return 0;
    // The brush is rebuilt on the worker thread, so its size can be read only once the worker is
    // idle.
    m_worker->waitIdle();
    return m_worker->brushSize();
}

void CPatch::done(int result)
{
    // The worker writes into the picture; it must be gone before anyone
    // takes the result, and no later choice of picture may start another.
    m_ended = true;
    if (m_worker)
        m_worker->stop();
    QDialog::done(result);
}

void CPatch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_memory.showOnce(this, QStringLiteral("内存不足！请升级你的电脑内存！"));
}

void CPatch::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutFor(width(), height());
}

void CPatch::layoutFor(int cx, int cy)
{
    if (!m_frame)
        return;
    // For example, a 720 x 550 dialog gives a 703 x 476 area: the width less the bar, and the
    // height less the tool row, bar and hint.
    s.viewWidth = std::max(cx - kBarSize, 1);
    s.viewHeight = std::max(cy - kTop - 18 - kHintHeight, 1);
    m_frame->setGeometry(0, kTop, s.viewWidth, s.viewHeight);
    m_ok->setGeometry(cx - 150, 8, 50, 20);
    m_cancel->setGeometry(cx - 85, 8, 50, 20);
    m_hbar->setGeometry(0, cy - kHintHeight - kBarSize, s.viewWidth, kBarSize);
    m_keyHint->setGeometry(8, cy - kHintHeight, std::max(cx - 16, 0), kHintHeight);
    m_vbar->setGeometry(cx - kBarSize, kTop, kBarSize, s.viewHeight);
    // Centred at every size.
    centre();
    setScrollBars();
    // The view image is recreated at the new area size, so the full Redraw below has to repaint
    // all of it.
    m_view = img::create(s.viewWidth, s.viewHeight);
    if (m_view.isNull())
        m_memory.raise();
    Redraw(true);
}

// Scroll offsets are in zoomed pixels. A picture 300 wide at zoom 1 in a 703 area gives (300 -
// 703) / 2 = -201, which draws it 201 pixels from the left edge.
void CPatch::centre()
{
    s.scrollX = (int(current().width() * s.zoom) - s.viewWidth) / 2;
    s.scrollY = (int(current().height() * s.zoom) - s.viewHeight) / 2;
}

bool CPatch::startWorker()
{
    // Replacing the unique pointer destroys the previous worker; callers stop it first so that its
    // dabs are already in the picture.
    m_worker = std::make_unique<PatchWorker>(current(), inputs());
    m_worker->waitIdle();
    return m_worker->hasPixels();
}

void CPatch::showPicture(int picture)
{
    // Ignored after the dialog has ended, when the choice has not changed, and when the chosen
    // picture is null.
    if (!m_worker || m_ended || picture == m_current || m_pictures[picture].isNull())
        return;
    const auto moveTo = [this](int to) {
        // The worker has written every dab into its picture once stopped.
        m_worker->stop();
        const QSize before = current().size();
        m_current = to;
        // The same zoom and place, so that a spot patched in one picture is
        // found at once in the other.
        if (current().size() != before)
            centre();
        return startWorker();
    };
    const int previous = m_current;
    if (!moveTo(picture)) {
        prompter().message(this, QStringLiteral("内存不足！请升级你的电脑内存！"));
        // Going back restarts a worker on the previous picture. Its result is not checked.
        moveTo(previous);
    }
    // Rechecks the button matching the picture now shown, which differs from the one clicked when
    // going back.
    m_pictureChoice->button(m_current)->setChecked(true);
    // A clone source or stroke start points into the picture it was set on.
    s.anchorX = s.anchorY = s.sourceX = s.sourceY = -1;
    s.state = None;
    setFrameCursor(155);
    setScrollBars();
    Redraw(true);
}

void CPatch::setScrollBars()
{
    const auto set = [](QScrollBar* bar, int picture, int view, int pos) {
        const int limit = picture - view;
        // A picture smaller than the area has nothing to scroll.
        bar->setEnabled(limit > 0);
        bar->setRange(0, std::max(limit, 0));
        // The page step is a hundredth of the range, at least 1; a range of 1000 pages by 10.
        bar->setPageStep(std::max(limit / 100, 1));
        bar->setValue(pos);
    };
    set(m_hbar, int(current().width() * s.zoom), s.viewWidth, s.scrollX);
    set(m_vbar, int(current().height() * s.zoom), s.viewHeight, s.scrollY);
}

void CPatch::onScrollAction(bool horizontal, int action)
{
    QScrollBar* bar = horizontal ? m_hbar : m_vbar;
    int& scroll = horizontal ? s.scrollX : s.scrollY;
    const int limit = bar->maximum();
    // scrollTarget works out the new position for the bar action; clamping keeps it within the
    // bar's range.
    const int target = std::clamp(scrollTarget(action, scroll, limit, bar->sliderPosition()), 0, limit);
    bar->setSliderPosition(target);
    scroll = target;
    Redraw(true);
}

PatchWorker::Inputs CPatch::inputs() const
{
    PatchWorker::Inputs in;
    in.brushX = s.brushX;
    in.brushY = s.brushY;
    in.scrollX = s.scrollX;
    in.scrollY = s.scrollY;
    in.zoom = s.zoom;
    in.anchorX = s.anchorX;
    in.anchorY = s.anchorY;
    in.sourceX = s.sourceX;
    in.sourceY = s.sourceY;
    in.keyColour = s.keyColour;
    in.tolerance = s.tolerance;
    in.level = s.level;
    return in;
}

void CPatch::issue(PatchWorker::Command command)
{
    if (!m_worker || m_ended)
        return;
    // Rebuilding the brush changes no pixels, so it does not mark the picture as edited.
    if (command != PatchWorker::RebuildBrush)
        m_edited[m_current] = true;
    m_worker->issue(command, inputs());
}

void CPatch::Redraw(bool full)
{
    if (m_view.isNull())
        return;
    // The worker writes into the current picture, so drawing must wait until its queued dabs are
    // done.
    if (m_worker)
        m_worker->waitIdle();
    QPainter p(&m_view);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QBrush checker(m_checker);
    if (full) {
        p.fillRect(m_view.rect(), checker);
        // The picture is scaled by the zoom and offset by the scroll; a negative scroll moves it
        // right or down, centring it.
        p.drawImage(QRectF(-s.scrollX, -s.scrollY, int(current().width() * s.zoom), int(current().height() * s.zoom)),
                    current());
    } else {
        // Aligned with the checkerboard's 20-pixel tiles.
        const int bx = (s.brushX - 24) / 20 * 20, by = (s.brushY - 24) / 20 * 20;
        const QRect square(bx, by, kSquare, kSquare);
        p.fillRect(square, checker);
        p.drawImage(QRectF(square),
                    current(),
                    QRectF((s.scrollX + bx) / s.zoom, (s.scrollY + by) / s.zoom, kSquare / s.zoom, kSquare / s.zoom));
    }
    p.end();
    Present();
}

void CPatch::Present() { m_frame->update(); }

void CPatch::drawCross(QPainter& p)
{
    // State values are 0, 1, 3 and 5, so the cross is drawn only while CloneReady or Panning.
    if (s.state <= 2)
        return;
    p.setPen(QPen(QColor(0, 255, 0), 1));
    p.drawLine(s.crossX - 5, s.crossY, s.crossX + 5, s.crossY);
    p.drawLine(s.crossX, s.crossY - 5, s.crossX, s.crossY + 5);
}

void CPatch::setFrameCursor(int id)
{
    if (id == 0)
        m_frame->setCursor(Qt::ArrowCursor);
    else
        m_frame->setCursor(toolCursor(id));
}

bool CPatch::insideArea(int x, int y) const { return x >= 0 && x < s.viewWidth && y >= 0 && y < s.viewHeight; }

void CPatch::writeReadOut(int x, int y)
{
    // Offsets from the stroke anchor, in content pixels. While no anchor is set it is -1, so the
    // read-out shows x + 1 and y + 1.
    m_readOut->setText(QString::asprintf("X:%4d,Y:%4d", x - s.anchorX, y - s.anchorY));
}

void CPatch::setMode(int mode)
{
    s.mode = mode;
    m_modes->button(mode)->setChecked(true);
}

void CPatch::openSlider(int mode)
{
    setMode(mode);
    // Only the user's moves set the value; showing the slider must not
    // round the level through the slider's 0..100 scale.
    {
        const QSignalBlocker block(m_slider);
        // For example, level 127 shows as 127 * 100 / 255 = 49, which valueChanged would turn back
        // into 124.
        m_slider->setValue(mode == EraseMode ? s.tolerance : s.level * 100 / 255);
    }
    m_slider->setGeometry(mode == EraseMode ? 100 : 170, 20, 130, 20);
    m_slider->show();
    m_slider->raise();
}

// (x, y) are picture-area coordinates: the dialog's y less the tool row.
void CPatch::onPress(QMouseEvent* event)
{
    const int x = int(event->position().x()), y = int(event->position().y());
    if (event->modifiers() & Qt::ControlModifier) {
        if (s.mode == PatchMode) {
            // The source is stored in content coordinates, so it keeps pointing at the same
            // picture spot when the view scrolls.
            s.sourceX = x + s.scrollX;
            s.sourceY = y + s.scrollY;
            // Clearing the anchor makes the next plain press start a new offset from this source.
            s.anchorX = s.anchorY = -1;
            s.state = CloneReady;
            s.crossX = x;
            s.crossY = y;
            Present();
        } else if (s.mode == EraseMode) {
            if (m_worker)
                m_worker->waitIdle();
            // The key colour is read from the picture pixel under the cursor, after the worker is
            // idle so that no dab is writing it.
            s.keyColour = img::pixelAt(current(), int((x + s.scrollX) / s.zoom), int((y + s.scrollY) / s.zoom));
        }
    } else if (insideArea(x, y)) {
        if (s.state == Panning) {
            s.panX = x;
            s.panY = y;
        } else if (s.mode != PatchMode) {
            s.state = Pressed;
            setFrameCursor(156);
        } else if (s.sourceX >= 0) {
            s.state = CloneReady;
            setFrameCursor(0);
            // Only the first press after a new source sets the anchor, so later strokes keep the
            // same source-to-brush offset.
            if (s.anchorX < 0) {
                s.anchorX = x + s.scrollX;
                s.anchorY = y + s.scrollY;
            }
        }
    }
    writeReadOut(x, y);
}

void CPatch::onMove(QMouseEvent* event)
{
    const int x = int(event->position().x()), y = int(event->position().y());
    s.brushX = x;
    s.brushY = y;
    if (insideArea(x, y)) {
        if (s.anchorX >= 0) {
            // The cross follows the brush at the fixed offset between source and anchor; source
            // 100, anchor 300 and brush 310 put it at 110.
            s.crossX = s.sourceX + s.brushX - s.anchorX;
            s.crossY = s.sourceY + s.brushY - s.anchorY;
            Present();
        }
        if (event->buttons() == Qt::LeftButton) {
            if (s.state == Panning) {
                // Dragging moves the content with the cursor: a move 10 pixels right lowers the
                // scroll by 10.
                s.scrollX += s.panX - x;
                s.scrollY += s.panY - y;
                m_hbar->setValue(s.scrollX);
                m_vbar->setValue(s.scrollY);
                s.panX = x;
                s.panY = y;
                Redraw(true);
                return;
            }
            if (s.mode == TransparentMode)
                issue(PatchWorker::Transparency);
            else if (s.mode == EraseMode)
                issue(PatchWorker::Erase);
            else if (s.state == CloneReady)
                issue(PatchWorker::Clone);
            // Only the square around the brush is repainted after a dab; Redraw waits for the
            // worker first.
            Redraw(false);
        }
    } else if (s.state == None) {
        setFrameCursor(155);
    }
    writeReadOut(x, y);
}

bool CPatch::onKeyPress(QKeyEvent* event)
{
    const int key = event->key();
    switch (key) {
    case Qt::Key_Control:
        if (!event->isAutoRepeat()) {
            // Returning false lets Ctrl travel on so that the modifier still reaches the mouse
            // events.
            s.state = Pressed;
            setFrameCursor(157);
        }
        return false;
    case Qt::Key_Space:
        s.state = Panning;
        setFrameCursor(167);
        return true;
    case Qt::Key_A: setMode(PatchMode); return true;
    case Qt::Key_S: setMode(EraseMode); return true;
    case Qt::Key_D: setMode(TransparentMode); return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (s.mode == EraseMode)
            s.tolerance = std::min(s.tolerance + 1, 100);
        else if (s.mode == TransparentMode)
            s.level = s.level >= 250 ? 255 : s.level + 5;
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        if (s.mode == EraseMode)
            s.tolerance = std::max(s.tolerance - 1, 0);
        else if (s.mode == TransparentMode)
            s.level = s.level < 5 ? 0 : s.level - 5;
        return true;
    default:
        return false;
    }
}

void CPatch::onKeyRelease(QKeyEvent* event)
{
    // Auto-repeat sends release events while a key is held, which would end panning or the Ctrl
    // state early.
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Space) {
        s.state = None;
        setFrameCursor(155);
        Present();
    }
}

void CPatch::onWheel(QWheelEvent* event)
{
    const QPoint at = m_frame->mapFromGlobal(event->globalPosition().toPoint());
    const int x = at.x(), y = at.y();
    // The picture point under the cursor stays under it.
    const int ix = int((s.scrollX + x) / s.zoom), iy = int((s.scrollY + y) / s.zoom);
    const QPoint delta = event->angleDelta();
    // Each notch changes the zoom by 0.2 whatever the size of the delta, and a vertical delta
    // takes priority; 1.0 becomes 1.2 or 0.8, never below 0.1.
    s.zoom += (delta.y() != 0 ? delta.y() : delta.x()) > 0 ? 0.2f : -0.2f;
    s.zoom = std::max(s.zoom, kMinZoom);
    // Anchor and source are in zoomed content coordinates, so they no longer match the picture
    // after a zoom.
    s.anchorX = s.anchorY = s.sourceX = s.sourceY = -1;
    s.state = None;
    const auto place = [](int picture, int view, int imagePoint, float zoom, int cursor) {
        const int scaled = int(picture * zoom);
        if (scaled < view)
            return (scaled - view) / 2;
        // With picture point 100, zoom 1.2 and cursor 50, the scroll becomes 120 - 50 = 70,
        // clamped to the scrollable range.
        return std::clamp(int(imagePoint * zoom - cursor), 0, scaled - view);
    };
    s.scrollX = place(current().width(), s.viewWidth, ix, s.zoom, x);
    s.scrollY = place(current().height(), s.viewHeight, iy, s.zoom, y);
    // The brush keeps its screen size, so its size in picture pixels has to be rebuilt for the new
    // zoom.
    issue(PatchWorker::RebuildBrush);
    setScrollBars();
    Redraw(true);
}

bool CPatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Accepting the override makes these keys arrive as KeyPress events instead of triggering
        // shortcuts or button presses.
        if (key == Qt::Key_Space || key == Qt::Key_A || key == Qt::Key_S || key == Qt::Key_D)
            event->accept();
        break;
    }
    case QEvent::KeyPress:
        if (onKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::KeyRelease:
        onKeyRelease(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::Wheel:
        onWheel(static_cast<QWheelEvent*>(event));
        // Wheel events are consumed everywhere, so no child widget scrolls on its own.
        return true;
    default:
        break;
    }
    if (watched == m_frame) {
        // The frame gets every kind of event; only mouse events are QMouseEvents.
        auto mouse = [event] { return static_cast<QMouseEvent*>(event); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // A double click counts as a second press. Presses with other buttons are consumed without
        // action.
        case QEvent::MouseButtonDblClick:
            if (mouse()->button() == Qt::LeftButton)
                onPress(mouse());
            return true;
        case QEvent::MouseMove:
            onMove(mouse());
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
