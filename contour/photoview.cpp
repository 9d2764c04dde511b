/*
 * A two-pane contour editor that scrolls and zooms: the left pane shows the front image (or, in
 * side view, the profile overlay) and the right pane the result image, both cut from the same
 * image region. Scroll position and zoom live in scrollX, scrollY and zoom; updateScrollRanges and
 * the scroll handlers copy them into the bars with m_settingBars raised, then renderBackBuffer
 * redraws the pictures into backBuffer. paintEvent draws tool previews and contour overlays over a
 * copy of that buffer on every paint, so the buffer itself never holds them. Mouse and key
 * handlers edit the shared ContourSet according to the armed PenTool, and most tools fall back to
 * the free pen on release. After an edit the host is asked to refresh the profile or wake its
 * worker. Until layoutPanes has made the buffers, drawing only fills the background.
 */
#include "contour/photoview.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/prompter.h"
#include "contour/contourdraw.h"
#include "contour/contourtext.h"
#include "model/imaging.h"

namespace {

// Colours are QRgb values, alpha in the top byte: opaque grey behind and around the pictures, an
// opaque blue pane divider, a half-transparent red for rectangle and ellipse previews, and an
// opaque red for the selection band.
constexpr QRgb kBackground = 0xFF808080u;
constexpr QRgb kPaneDivider = 0xFF0000FFu;
constexpr QRgb kShapePen = 0x80FF0000u;
constexpr QRgb kBandPen = 0xFFFF0000u;
constexpr float kTrackStep = 32.0f;   // image pixels between the anchors of a track stroke
const char* const kNoMemory = "内存不足！";

// Cuts toward zero, unlike std::floor: -0.5 gives 0, not -1. Every scroll, zoom and status
// conversion in this file goes through it.
int trunc(float v)
{
    return int(v);
}

} // namespace

CPhotoView::CPhotoView(PhotoViewHost* host, QWidget* parent) : QAbstractScrollArea(parent), m_host(host)
{
    // Scroll bars stay visible so the panes keep their width as zoom changes. StrongFocus lets the
    // view receive the Tab, Space, Alt and arrow keys. Mouse tracking keeps the status text
    // current while no button is held. The viewport is marked opaque because paintEvent covers all
    // of it.
    setObjectName(QStringLiteral("view%1").arg(kControlId));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    buildMenu();
    // actionTriggered catches clicks on the bars before they move and lets this view choose the
    // new position; valueChanged catches the remaining ways a bar's value can change.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { onScrollAction(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { onScrollAction(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrollValue(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrollValue(); });
    setCursorShape();
}

CPhotoView::~CPhotoView() = default;

// ---------------------------------------------------------------------------
// Pop-up menu

void CPhotoView::buildMenu()
{
    // Each action's data holds its command id; menuAction finds entries by that id, and onCommand
    // acts on it.
    m_menu = new QMenu(QStringLiteral("pop_pen"), this);
    m_menu->setObjectName(QStringLiteral("menu151"));
    // The five drawing tools and SelectAnchors share one exclusive group, so checking one unchecks
    // the others. Snap is checkable on its own, outside the group.
    auto* tools = new QActionGroup(m_menu);
    tools->setExclusive(true);
    auto add = [&](int id, const char* text, bool radio) {
        QAction* a = m_menu->addAction(QString::fromUtf8(text));
        a->setData(id);
        a->setObjectName(QStringLiteral("command%1").arg(id));
        if (radio) {
            a->setCheckable(true);
            tools->addAction(a);
        }
        connect(a, &QAction::triggered, this, [this, id] { onCommand(id); });
        return a;
    };
    add(penCmd::Track, "轨迹", true);
    add(penCmd::Line, "直线", true);
    add(penCmd::Rectangle, "矩形", true);
    add(penCmd::Ellipse, "椭圆", true);
    add(penCmd::FreePen, "手绘", true)->setChecked(true);
    m_menu->addSeparator();
    add(penCmd::ResetOffsets, "锚点复位", false);
    add(penCmd::ClearAnchors, "清除锚点", false);
    m_menu->addSeparator();
    add(penCmd::SelectAnchors, "选取锚点", true);
    add(penCmd::Snap, "锚点吸附", false)->setCheckable(true);
}

// Linear search over the menu's entries for the one whose data is the command id; null when there
// is none.
QAction* CPhotoView::menuAction(int command) const
{
    for (QAction* a : m_menu->actions())
        if (a->data().toInt() == command)
            return a;
    return nullptr;
}

void CPhotoView::armTool(PenTool armed, int command)
{
    tool = armed;
    if (QAction* a = menuAction(command))
        a->setChecked(true);
}

// Returns false only for an id it does not know. ClearAnchors only repaints, while ResetOffsets
// goes through afterEdit and so also refreshes the profile and wakes the worker.
bool CPhotoView::onCommand(int command)
{
    switch (command) {
    case penCmd::Line: armTool(PenTool::LineTool, command); return true;
    case penCmd::Rectangle: armTool(PenTool::RectangleTool, command); return true;
    case penCmd::Ellipse: armTool(PenTool::EllipseTool, command); return true;
    case penCmd::Track: armTool(PenTool::TrackTool, command); return true;
    case penCmd::SelectAnchors:
        armTool(PenTool::SelectTool, command);
        // A new selection starts with no band left over from the last one.
        band = QRectF();
        return true;
    case penCmd::FreePen:
        return true;   // the entry only shows that no other tool is armed
    case penCmd::ClearAnchors:
        if (contour)
            clearContour(*contour);
        viewport()->update();
        return true;
    case penCmd::ResetOffsets:
        if (contour)
            resetOffsets(*contour);
        afterEdit();
        return true;
    case penCmd::Snap:
        snap = !snap;
        if (QAction* a = menuAction(command))
            a->setChecked(snap != 0);
        return true;
    default: return false;
    }
}

// Called on every right click, so the checks are rebuilt from the current state each time.
// Rectangle and ellipse are re-enabled first, then disabled again once the set has a root.
// SelectTool leaves whichever entry the group already had checked.
void CPhotoView::openMenu(QPoint globalPos)
{
    for (int id : {penCmd::Line, penCmd::Rectangle, penCmd::Ellipse, penCmd::Track})
        menuAction(id)->setEnabled(true);
    if (contour && contour->root) {
        // A rectangle or an ellipse can only start a contour.
        menuAction(penCmd::Rectangle)->setEnabled(false);
        menuAction(penCmd::Ellipse)->setEnabled(false);
    }
    switch (tool) {
    case PenTool::FreePen: menuAction(penCmd::FreePen)->setChecked(true); break;
    case PenTool::LineTool: menuAction(penCmd::Line)->setChecked(true); break;
    case PenTool::RectangleTool: menuAction(penCmd::Rectangle)->setChecked(true); break;
    case PenTool::EllipseTool: menuAction(penCmd::Ellipse)->setChecked(true); break;
    case PenTool::TrackTool: menuAction(penCmd::Track)->setChecked(true); break;
    case PenTool::SelectTool: break;
    }
    menuAction(penCmd::Snap)->setChecked(snap != 0);
    m_menu->popup(globalPos);
}

// ---------------------------------------------------------------------------
// Geometry and scrolling

void CPhotoView::layoutPanes(QSize client)
{
    // Needs at least two columns so each half-width pane is at least one column wide. A client the
    // same size as the current back buffer keeps every buffer as it is.
    const int cx = client.width(), cy = client.height();
    if (cx < 2 || cy < 1)
        return;
    if (!backBuffer.isNull() && backBuffer.size() == client)
        return;
    // The members drop the old pictures before the new ones are made. If any allocation fails, the
    // pane size becomes 0 and none of the buffers is set.
    backBuffer = QImage();
    profileOverlay = frontOverlay = sideOverlay = QImage();
    QImage back = img::create(cx, cy);
    // The three overlays are half the client width: profile and front are drawn in the left pane,
    // side in the right. With an odd width, the last column belongs to neither pane.
    QImage profile = img::create(cx / 2, cy), front = img::create(cx / 2, cy), side = img::create(cx / 2, cy);
    if (back.isNull() || profile.isNull() || front.isNull() || side.isNull()) {
        paneWidth = paneHeight = 0;
        prompter().message(this, QString::fromUtf8(kNoMemory));
        return;
    }
    backBuffer = back;
    profileOverlay = profile;
    frontOverlay = front;
    sideOverlay = side;
    if (sideView)
        m_host->refreshProfile();
    paneWidth = cx / 2;
    paneHeight = cy;
    updateScrollRanges();
}

void CPhotoView::updateScrollRanges()
{
    // Picture size on screen, rounded to the nearest pixel. For example, zoom 1.5 on a 301-pixel
    // image gives trunc(452.0) = 452.
    const int sw = trunc(zoom * float(frontImage.width()) + 0.5f);
    const int sh = trunc(zoom * float(frontImage.height()) + 0.5f);
    // A picture smaller than its pane is centred by a negative scroll position.
    auto fit = [](int& scroll, int size, int pane) {
        if (size < pane)
            scroll = (size - pane) / 2;
        else if (size - scroll < pane)
            scroll = size - pane;
        else if (scroll < 0)
            scroll = 0;
    };
    fit(scrollX, sw, paneWidth);
    fit(scrollY, sh, paneHeight);
    // While the flag is up, onScrollValue ignores the bar changes made here. A negative centring
    // scroll is kept in scrollX and scrollY even though the bar clamps its own value to 0.
    m_settingBars = true;
    horizontalScrollBar()->setRange(0, std::max(sw - paneWidth, 0));
    horizontalScrollBar()->setPageStep(std::max(paneWidth, 1));
    horizontalScrollBar()->setValue(scrollX);
    verticalScrollBar()->setRange(0, std::max(sh - paneHeight, 0));
    verticalScrollBar()->setPageStep(std::max(paneHeight, 1));
    verticalScrollBar()->setValue(scrollY);
    m_settingBars = false;
    renderBackBuffer();
}

void CPhotoView::scrollToClamped(int x, int y)
{
    scrollX = std::clamp(x, 0, horizontalScrollBar()->maximum());
    scrollY = std::clamp(y, 0, verticalScrollBar()->maximum());
    m_settingBars = true;
    horizontalScrollBar()->setValue(scrollX);
    verticalScrollBar()->setValue(scrollY);
    m_settingBars = false;
    renderBackBuffer();
}

void CPhotoView::onScrollAction(Qt::Orientation orientation, int action)
{
    // Scroll is a reference to scrollX or scrollY, so the assignment below changes the view's own
    // state.
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    int& scroll = orientation == Qt::Horizontal ? scrollX : scrollY;
    const int limit = bar->maximum();
    int pos;
    switch (action) {
    // An arrow click jumps to the matching end of the range, and a trough click moves by a
    // hundredth of the range. For example, with a maximum of 800 a page step moves 8 pixels.
    case QAbstractSlider::SliderSingleStepSub: pos = 0; break;
    case QAbstractSlider::SliderSingleStepAdd: pos = limit; break;
    case QAbstractSlider::SliderPageStepSub: pos = scroll - limit / 100; break;
    case QAbstractSlider::SliderPageStepAdd: pos = scroll + limit / 100; break;
    case QAbstractSlider::SliderMove: pos = bar->sliderPosition(); break;
    default: return;
    }
    pos = std::clamp(pos, 0, limit);   // what the bar itself can hold
    // Any bar action ends with scroll inside 0 to limit, so the centring of a picture smaller than
    // its pane is lost until updateScrollRanges runs again.
    bar->setSliderPosition(pos);
    scroll = pos;
    renderBackBuffer();
}

void CPhotoView::onScrollValue()
{
    if (m_settingBars)
        return;
    // Values the bars reach by other means (keyboard on the bar, accessibility).
    const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
    bool changed = false;
    // The stored scroll is clamped before the comparison because it may be negative for a centred
    // picture while the bar cannot go below 0. A centred scroll of -100 with the bar at 0
    // therefore counts as unchanged and keeps its centring.
    if (x != std::clamp(scrollX, 0, horizontalScrollBar()->maximum())) {
        scrollX = x;
        changed = true;
    }
    if (y != std::clamp(scrollY, 0, verticalScrollBar()->maximum())) {
        scrollY = y;
        changed = true;
    }
    if (changed)
        renderBackBuffer();
}

// Empty on purpose: the base class would otherwise scroll the viewport's pixels, while this view
// draws from scrollX and scrollY itself.
void CPhotoView::scrollContentsBy(int, int)
{
    // The picture is drawn from scrollX and scrollY; nothing to move.
}

void CPhotoView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutPanes(viewport()->size());
}

QPointF CPhotoView::imagePoint(QPoint mouse) const
{
    // Both panes show the same image region, so a point in the right pane is first moved back by
    // paneWidth. Example: zoom 2, scrollX 100, pane column 50 gives image x (50 + 100) / 2 = 75.
    const int column = inRightPane(mouse) ? mouse.x() - paneWidth : mouse.x();
    return QPointF(float(column + scrollX) / zoom, float(mouse.y() + scrollY) / zoom);
}

void CPhotoView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (frontImage.isNull())
        return;
    // Wheel deltas gather until they reach a whole notch of 120, so fine-grained wheels and
    // touchpads still zoom: two deltas of 60 make one notch. The leftover stays for the next
    // event.
    m_wheelRest += event->angleDelta().y();
    const int notches = m_wheelRest / 120;
    if (notches == 0)
        return;
    m_wheelRest -= notches * 120;
    const QPoint m = event->position().toPoint();
    const int c = inRightPane(m) ? m.x() - paneWidth : m.x();
    const int r = m.y();
    const float z = zoom;
    // Each notch changes zoom by 0.1. A result at or below 0.11 snaps to kMinZoom, and anything
    // above kMaxZoom is cut to it.
    float nz = z + 0.1f * float(notches);
    if (nz <= 0.11f)
        nz = kMinZoom;
    if (nz > kMaxZoom)
        nz = kMaxZoom;
    // Keeps the image column under the cursor fixed. Example: zoom 1, cursor column 100, scrollX
    // 50 gives image column 150; at zoom 1.1 the new scrollX is trunc(165 - 100) = 65. The
    // vertical offset does the same with 0.5 added before the cut.
    const float g = float(c + scrollX) / z;
    scrollX = trunc(nz * g - float(c));
    scrollY = trunc(nz * (float(scrollY + r) / z) - float(r) + 0.5f);
    zoom = nz;
    updateScrollRanges();
}

// ---------------------------------------------------------------------------
// Drawing

void CPhotoView::renderBackBuffer()
{
    if (backBuffer.isNull())
        return;
    backBuffer.fill(kBackground);
    {
        img::Surface s(&backBuffer);
        // The source rectangle is the image region that one pane shows, in image pixels. Both
        // pictures use it, so the two panes always show the same region.
        const QRectF src(trunc(float(scrollX) / zoom), trunc(float(scrollY) / zoom), trunc(float(paneWidth) / zoom),
                         trunc(float(paneHeight) / zoom));
        // In side view the left pane is left as background here; composedPicture lays the profile
        // overlay over it instead.
        if (!sideView && !frontImage.isNull())
            s.drawImage(frontImage, QRectF(0, 0, paneWidth, paneHeight), src);
        if (!resultImage.isNull())
            s.drawImage(resultImage, QRectF(paneWidth, 0, paneWidth, paneHeight), src);
        // The divider is drawn last so neither picture covers it.
        s.drawLine(QPointF(paneWidth - 1, 0), QPointF(paneWidth - 1, paneHeight), kPaneDivider, 2);
    }
    viewport()->update();
}

QImage CPhotoView::composedPicture()
{
    if (backBuffer.isNull())
        return {};
    // The previews and overlays below go onto a copy, so the next paint starts again from pictures
    // without them.
    QImage out = backBuffer.copy();
    if (out.isNull())
        return out;
    img::Surface s(&out);
    const int sx = trunc(float(scrollX) / zoom), sy = trunc(float(scrollY) / zoom);
    switch (tool) {
    case PenTool::RectangleTool:
    case PenTool::EllipseTool:
        // The preview needs exactly the two anchors a rectangle or ellipse press makes: the fixed
        // corner (current's prev) and the corner being dragged (current). The side rectangle is
        // the same pair at side positions, moved into the right pane.
        if (contour && contour->anchorCount == 2 && contour->current && contour->current->prev) {
            const Anchor* a = contour->current->prev;
            const Anchor* b = contour->current;
            const QRectF front = QRectF(QPointF(a->frontX * zoom - scrollX, a->frontY * zoom - scrollY),
                                        QPointF(b->frontX * zoom - scrollX, b->frontY * zoom - scrollY))
                                     .normalized();
            const QRectF side = QRectF(QPointF(a->sideX * zoom - scrollX + paneWidth, a->sideY * zoom - scrollY),
                                       QPointF(b->sideX * zoom - scrollX + paneWidth, b->sideY * zoom - scrollY))
                                    .normalized();
            for (const QRectF& r : {front, side}) {
                if (tool == PenTool::RectangleTool)
                    s.drawRect(r, kShapePen);
                else
                    s.drawEllipse(r, kShapePen);
            }
        }
        break;
    // The band is kept in viewport coordinates, so it is drawn as it is, normalized so a drag up
    // or to the left still makes a rectangle.
    case PenTool::SelectTool: s.drawRect(band.normalized(), kBandPen); break;
    case PenTool::TrackTool:
    case PenTool::FreePen:
    case PenTool::LineTool:
        if (contour && !frontOverlay.isNull())
            contourdraw::drawContourOverlays(*contour, frontOverlay, sideOverlay, zoom, sx, sy,
                                             tool != PenTool::TrackTool);
        break;
    }
    const QImage& left = sideView ? profileOverlay : frontOverlay;
    if (!left.isNull())
        s.painter().drawImage(QPointF(0, 0), left);
    if (!sideOverlay.isNull())
        s.painter().drawImage(QPointF(paneWidth, 0), sideOverlay);
    return out;
}

void CPhotoView::paintEvent(QPaintEvent*)
{
    // Each paint builds a full composed picture; when the buffers do not exist yet, the viewport
    // is filled with background so the opaque viewport never shows stale pixels.
    QPainter p(viewport());
    const QImage picture = composedPicture();
    if (picture.isNull())
        p.fillRect(viewport()->rect(), QColor::fromRgba(kBackground));
    else
        p.drawImage(QPointF(0, 0), picture);
}

// Redraws the back buffer with the current pictures; the result is always 1.
int CPhotoView::onContourReady()
{
    renderBackBuffer();
    return 1;
}

// ---------------------------------------------------------------------------
// Mouse

void CPhotoView::refreshProfileInSideView()
{
    if (sideView)
        m_host->refreshProfile();
}

// Used after an edit that changes the contour: the profile refreshes only in side view, the worker
// is woken, and the viewport repaints.
void CPhotoView::afterEdit()
{
    refreshProfileInSideView();
    m_host->wakeWorker();
    viewport()->update();
}

void CPhotoView::updateAnchorText(bool wideBlanks)
{
    const Anchor* a = contour ? contour->current : nullptr;
    if (!a)
        return;
    // The offset shown is the anchor's side x minus its front x, cut toward zero. The wide format
    // differs from the other one only in the spaces between fields.
    const char* format = wideBlanks ? "锚点 X:%1  Y:%2  偏移:%3" : "锚点 X:%1 Y:%2 偏移:%3";
    m_anchorText = QString::fromUtf8(format).arg(trunc(a->frontX)).arg(trunc(a->frontY)).arg(trunc(a->sideX - a->frontX));
}

void CPhotoView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // A right click only opens the menu; it changes neither pressPoint nor the contour.
        openMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || !acceptsMouse())
        return;
    setFocus();
    const QPoint m = event->position().toPoint();
    ContourSet& set = *contour;
    // While Space holds panning on, a press edits nothing, but it still records pressPoint so that
    // mouseMoveEvent treats the drag as a pan.
    if (!panning) {
        const QPointF p = imagePoint(m);
        const float x = float(p.x()), y = float(p.y());
        const View view = paneView(m);
        const Qt::KeyboardModifiers mods = event->modifiers();
        // Control-click toggles selection only on an anchor found in the right pane, by its side
        // position. A miss there clears the current anchor, and a Control-click in the left pane
        // does nothing.
        if (mods & Qt::ControlModifier) {
            if (inRightPane(m)) {
                if (selectAnchorAt(set, View::Side, x, y, zoom))
                    toggleSelection(set, set.current);
                else
                    set.current = nullptr;
            }
        } else if (mods & Qt::ShiftModifier) {
            // Shift-click inserts an anchor only while the free pen is armed.
            if (tool == PenTool::FreePen)
                insertAnchor(set, view, x, y);
        } else {
            switch (tool) {
            case PenTool::SelectTool:
                // The band starts as a zero-size rectangle at the press point, in viewport
                // coordinates; mouseMoveEvent grows it.
                band = QRectF(m.x(), m.y(), 0, 0);
                set.current = nullptr;
                break;
            case PenTool::TrackTool:
                // A track stroke on a contour without a current anchor starts with two anchors, a
                // fixed start and an end that the drag moves. Otherwise only the moving end is
                // added after the current anchor.
                if (!set.current)
                    appendAnchor(set, view, x, y);
                appendAnchor(set, view, x, y);   // the stroke's moving end
                break;
            default:
                // A press near an existing anchor picks it instead of adding one. A rectangle or
                // ellipse can only start an empty set, and it begins with two anchors so that
                // composedPicture can show the preview.
                if (!selectAnchorAt(set, view, x, y, zoom)) {
                    if (!set.root && (tool == PenTool::RectangleTool || tool == PenTool::EllipseTool))
                        appendAnchor(set, view, x, y);   // the fixed corner
                    appendAnchor(set, view, x, y);
                }
                set.selectedCount = 0;
                break;
            }
        }
        refreshProfileInSideView();
    }
    // pressPoint stays set until release; mouseMoveEvent treats a held left button as a drag only
    // while it differs from (-1, -1).
    pressPoint = lastMouse = m;
    m_pressInRightPane = inRightPane(m);
    if (set.current) {
        updateAnchorText(true);
        m_host->showStatus(m_mouseText, m_anchorText);
    }
    viewport()->update();
}

void CPhotoView::mouseMoveEvent(QMouseEvent* event)
{
    if (!acceptsMouse())
        return;
    setFocus();
    const QPoint m = event->position().toPoint();
    ContourSet& set = *contour;
    // Mouse movement in image pixels since the last handled move. Each branch decides for itself
    // whether to move lastMouse on.
    const float dx = float(m.x() - lastMouse.x()) / zoom;
    const float dy = float(m.y() - lastMouse.y()) / zoom;
    const bool dragging = (event->buttons() & Qt::LeftButton) && pressPoint != QPoint(-1, -1);
    if (dragging && panning) {
        // Dragging the picture moves the view the opposite way. This path does not clamp to the
        // bars' range, so scrollX and scrollY can pass the bars' limits until the next clamp.
        scrollX += lastMouse.x() - m.x();
        scrollY += lastMouse.y() - m.y();
        m_settingBars = true;
        horizontalScrollBar()->setValue(scrollX);
        verticalScrollBar()->setValue(scrollY);
        m_settingBars = false;
        lastMouse = m;
        renderBackBuffer();
    } else if (dragging) {
        const View view = paneView(m);
        // A Control drag ramps the offsets of selected anchors by the horizontal movement. With no
        // selection it moves the whole contour sideways in the pane under the mouse.
        if (event->modifiers() & Qt::ControlModifier) {
            if (set.selectedCount > 0)
                rampOffsets(set, dx);
            else
                translateAll(set, view, dx, 0);
            lastMouse = m;
        } else {
            switch (tool) {
            case PenTool::SelectTool:
                band.setWidth(m.x() - pressPoint.x());
                band.setHeight(m.y() - pressPoint.y());
                break;
            case PenTool::TrackTool: {
                const Anchor* c = set.current;
                // Once the moving end is more than kTrackStep (32) image pixels from the anchor
                // before it, measured at front positions, a new moving end is added at the mouse.
                // Until then the current end follows the mouse, so a stroke leaves an anchor about
                // every 32 pixels.
                if (c && c->prev && std::hypot(c->frontX - c->prev->frontX, c->frontY - c->prev->frontY) > kTrackStep) {
                    const QPointF p = imagePoint(m);
                    appendAnchor(set, view, float(p.x()), float(p.y()));
                } else {
                    moveCurrentAnchor(set, dx, dy);
                    lastMouse = m;
                }
                break;
            }
            default:
                // In the front pane the current anchor moves in x and y; in the side pane only its
                // offset changes, by the horizontal movement.
                if (view == View::Front)
                    moveCurrentAnchor(set, dx, dy);
                else if (set.current)
                    shiftCurrentOffset(set, dx);
                lastMouse = m;
                break;
            }
        }
        refreshProfileInSideView();
        viewport()->update();
    }
    // During a drag the text shows the distance from the press point in image pixels. Otherwise it
    // shows the mouse position within its pane in viewport pixels.
    if (dragging)
        m_mouseText = QStringLiteral("鼠标 X:%1 Y:%2")
                          .arg(trunc(float(m.x() - pressPoint.x()) / zoom))
                          .arg(trunc(float(m.y() - pressPoint.y()) / zoom));
    else
        m_mouseText = QStringLiteral("鼠标 X:%1 Y:%2").arg(inRightPane(m) ? m.x() - paneWidth : m.x()).arg(m.y());
    updateAnchorText(false);
    m_host->showStatus(m_mouseText, m_anchorText);
}

void CPhotoView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !acceptsMouse())
        return;
    const QPoint m = event->position().toPoint();
    ContourSet& set = *contour;
    switch (tool) {
    case PenTool::FreePen:
        // A plain click with the free pen wakes the worker only if the mouse moved between press
        // and release and the view was not panning.
        if (m != pressPoint && !panning)
            m_host->wakeWorker();
        break;
    case PenTool::LineTool:
        // Line, track, rectangle and ellipse each finish their shape here and fall back to the
        // free pen, so each use draws one shape.
        straightenLastSegment(set);
        tool = PenTool::FreePen;
        break;
    case PenTool::TrackTool: tool = PenTool::FreePen; break;
    case PenTool::RectangleTool:
        makeRectangle(set);
        tool = PenTool::FreePen;
        break;
    case PenTool::EllipseTool:
        makeEllipse(set);
        tool = PenTool::FreePen;
        break;
    case PenTool::SelectTool: {
        // A band dragged up or to the left covers the same anchors as one
        // dragged the other way.
        const QRectF b = band.normalized();
        // The band is in viewport coordinates of the pane where the press began. It is moved into
        // that pane, scrolled and divided by zoom into image coordinates, then matched against
        // front or side positions to suit that pane.
        const float shift = m_pressInRightPane ? float(paneWidth) : 0.0f;
        toggleSelectionInBox(set, (float(b.x()) - shift + float(scrollX)) / zoom, (float(b.y()) + float(scrollY)) / zoom,
                             float(b.width()) / zoom, float(b.height()) / zoom,
                             m_pressInRightPane ? View::Side : View::Front);
        tool = PenTool::FreePen;
        break;
    }
    }
    // (-1, -1) marks no press in progress for mouseMoveEvent.
    pressPoint = QPoint(-1, -1);
    viewport()->update();
}

void CPhotoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !acceptsMouse())
        return;
    ContourSet& set = *contour;
    // Clicking a chain's first anchor while its last one is current closes
    // the chain. A double click on the current anchor itself joins nothing.
    if (set.previous && set.current && !set.previous->next && set.previous != set.current) {
        set.previous->joinTo = set.current;
        set.previous = nullptr;
    }
    m_host->refreshProfile();
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Keyboard

bool CPhotoView::focusNextPrevChild(bool)
{
    // Returning false keeps Tab from moving focus, so keyPressEvent receives it.
    return false;   // Tab toggles the side view here
}

void CPhotoView::setCursorShape()
{
    viewport()->setCursor(panning ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CPhotoView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Holding Alt arms the selection tool for as long as the key is down, whether or not there is
    // a contour. On release the tool is always the free pen, not whichever tool was armed before.
    if (key == Qt::Key_Alt) {
        tool = PenTool::SelectTool;
        event->accept();
        return;
    }
    if (!contour) {
        event->ignore();
        return;
    }
    ContourSet& set = *contour;
    switch (key) {
    // Tab switches the left pane between the front image and the profile; the host is told first,
    // then the profile is refreshed before the redraw.
    case Qt::Key_Tab:
        sideView = !sideView;
        m_host->setViewChoice(sideView);
        m_host->refreshProfile();
        renderBackBuffer();
        break;
    case Qt::Key_Space:
        // Auto-repeat presses are skipped, so only the first press of a held Space turns panning
        // on.
        if (!event->isAutoRepeat()) {
            panning = 1;
            setCursorShape();
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Arrows move one image pixel: the current anchor's offset, or through rampOffsets when no
        // anchor is current.
        const float d = key == Qt::Key_Left ? -1.0f : 1.0f;
        if (set.current)
            shiftCurrentOffset(set, d);
        else
            rampOffsets(set, d);
        afterEdit();
        break;
    }
    case Qt::Key_Up:
        if (set.current && set.current->prev)
            set.current = set.current->prev;
        refreshProfileInSideView();
        viewport()->update();
        break;
    case Qt::Key_Down:
        // Down follows the chain. At its end it moves to the anchor this one is joined to, and
        // failing that to its branch, so repeated presses can walk into joined and branch chains.
        if (Anchor* c = set.current) {
            if (c->next)
                set.current = c->next;
            else if (c->joinTo)
                set.current = c->joinTo;
            else if (c->branch)
                set.current = c->branch;
        }
        refreshProfileInSideView();
        viewport()->update();
        break;
    case Qt::Key_Delete:
        // Refusals, for an anchor with a branch or no current anchor, are reported to the user and
        // the contour stays unchanged. Any other result counts as an edit.
        switch (deleteCurrentAnchor(set)) {
        case DeleteResult::HasBranch: prompter().message(this, QString::fromUtf8(contourText::kAnchorHasBranch)); break;
        case DeleteResult::NoCurrent: prompter().message(this, QString::fromUtf8(contourText::kNoAnchorToDelete)); break;
        default: afterEdit(); break;
        }
        break;
    default: event->ignore(); return;
    }
    event->accept();
}

void CPhotoView::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat releases are ignored, so holding Space or Control does not stop panning or clear
    // the selection part-way through.
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Alt: tool = PenTool::FreePen; break;
    case Qt::Key_Space:
        if (!contour) {
            event->ignore();
            return;
        }
        panning = 0;
        setCursorShape();
        break;
    case Qt::Key_Control:
        if (!contour) {
            event->ignore();
            return;
        }
        // Releasing Control sets the selected count to 0.
        contour->selectedCount = 0;
        viewport()->update();
        break;
    default: event->ignore(); return;
    }
    event->accept();
}
