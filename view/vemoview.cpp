/*
 * Shows a project's composite picture in a scroll area, lets the mouse select, move and resize
 * layers, and renders the composite again on a worker thread. LayoutCanvas makes the composite and
 * sets the scroll ranges, syncOrigins turns the bar positions into the picture origin, and
 * backBuffer draws the zoomed composite, depth map and selection frame for paintEvent. Recompose
 * goes through startRender, which renders from a snapshot of the document off the user-interface
 * thread; the worker's finished signal calls applyRender, which keeps the picture only if its
 * generation is still the newest. A mouse drag is held in an undo recorder from press to release,
 * and a static list of open views lets forgetLayer clear a layer's selection in every view of its
 * document.
 */
#include "view/vemoview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "ui/prompter.h"
#include "model/filekinds.h"
#include "model/imaging.h"
#include "model/limits.h"
#include "model/projectfile.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "view/importservice.h"
#include "view/render.h"
#include "view/rendersnapshot.h"
#include "view/warpcache.h"

namespace {

// Each constructed view is appended here and removed in its destructor, so forgetLayer can reach
// all views of a document; the function-local static is made on first use.
QList<CVemoView*>& openViews()
{
    static QList<CVemoView*> views;
    return views;
}

// Opaque grey filled behind the picture; the viewport is marked as painting all of its pixels
// itself, so backBuffer fills every pixel with this first.
constexpr QRgb kBackground = 0xFF666666;
constexpr int kProgressWidth = 300;
constexpr int kProgressHeight = 24;
constexpr int kProgressTickMs = 50;
// With 50 ms ticks, updateProgress shows the bar from the second tick, about 100 ms after a render
// starts; a render that finishes sooner never shows it.
constexpr int kProgressDelayTicks = 2;   // quick renders show no bar at all

} // namespace

// Shared between the view and one worker: the worker writes image and then sets ready, and
// applyRender reads the image only after the thread has finished and ready is true. generation
// ties the result to the startRender call that made it.
struct CVemoView::RenderResult {
    quint64 generation = 0;
    QImage image;
    std::atomic<bool> ready{false};
    // Becomes null once the thread object is deleted after finishing, so finishRendering waits
    // only on a thread that still exists.
    QPointer<QThread> thread;
};

// The composite is not made here; the first resizeEvent does that. The view follows every
// documentChanged signal through documentRestored.
CVemoView::CVemoView(CVemoDoc* doc, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(doc), m_warps(std::make_shared<render::WarpCache>())
{
    openViews().append(this);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    viewport()->setAcceptDrops(true);
    // backBuffer fills every pixel, so Qt need not clear the viewport before painting.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);

    m_progress = new QProgressBar(viewport());
    m_progress->setObjectName(QStringLiteral("renderProgress"));
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressTickMs);
    connect(m_progressTimer, &QTimer::timeout, this, &CVemoView::updateProgress);
    connect(m_doc, &CVemoDoc::documentChanged, this, &CVemoView::documentRestored);
}

CVemoView::~CVemoView()
{
    // The cancel flag only keeps the last result from being marked ready; rendering itself runs
    // on, so each wait lasts until that render ends.
    cancelRenders();
    for (const QPointer<QThread>& t : m_workers)
        if (t)
            t->wait();
    // Unregistered only after the workers are done, and viewDestroyed goes out last so the panels
    // can drop the pointer.
    openViews().removeAll(this);
    Q_EMIT viewDestroyed(this);
}

// Clears the selection and any drag in each open view of the given document whose current layer is
// this one, and repaints it; views of other documents are left alone.
void CVemoView::forgetLayer(const CVemoDoc* doc, const Layer* layer)
{
    for (CVemoView* v : openViews()) {
        if (v->m_doc != doc || v->currentLayer != layer)
            continue;
        v->currentLayer = nullptr;
        v->dragMode = viewgeo::Drag::None;
        v->PaintView();
    }
}

// ---------------------------------------------------------------------------
// Geometry

bool CVemoView::LayoutCanvas(bool create)
{
    // With create, a new composite sized from the document at viewgeo::kDpi replaces the old one;
    // without it, only the placement and scroll ranges are recomputed for the present zoom and
    // viewport. On failure composite stays null and m_compositeFailed is set, which stops
    // resizeEvent from trying again.
    if (create) {
        // Sizes beyond int (a huge canvas typed in the panel) come back as 0,
        // which no bitmap accepts: the failure below, not an overflow.
        const QSize size = canvasPixelSize(*m_doc, viewgeo::kDpi);
        QImage fresh = img::create(size.width(), size.height());
        m_compositeFailed = fresh.isNull();
        if (fresh.isNull()) {
            composite = QImage();
            prompter().message(this, QStringLiteral("光栅设置太大，内存申请失败！"));
            return false;
        }
        img::setDpi(fresh, viewgeo::kDpi, viewgeo::kDpi);
        composite = fresh;
    }
    m_placement = viewgeo::placePicture(composite.width(), composite.height(), zoom, viewport()->width(),
                                        viewport()->height());
    horizontalScrollBar()->setRange(0, m_placement.hMax);
    verticalScrollBar()->setRange(0, m_placement.vMax);
    // A page click moves one screenful; qMax keeps the step at least 1 for a collapsed viewport.
    horizontalScrollBar()->setPageStep(qMax(1, viewport()->width()));
    verticalScrollBar()->setPageStep(qMax(1, viewport()->height()));
    // setRange may have clamped the bar values, so the origins are read after it.
    syncOrigins();
    return true;
}

void CVemoView::syncOrigins()
{
    // A scrolled axis starts where its bar stands, so picture and bar agree
    // also after a zoom changed the range.
    originX = m_placement.hMax > 0 ? -horizontalScrollBar()->value() : m_placement.originX;
    originY = m_placement.vMax > 0 ? -verticalScrollBar()->value() : m_placement.originY;
}

void CVemoView::scrollContentsBy(int, int)
{
    // The deltas are not used: the origins come from the bar values and the whole viewport is
    // painted again rather than scrolled.
    syncOrigins();
    PaintView();
}

void CVemoView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A composite that could not be made is not tried again by every size
    // change; the next explicit layout does.
    const bool first = composite.isNull() && !m_compositeFailed;
    LayoutCanvas(first);
    // The first composite is rendered at once so that a new project shows
    // its canvas.
    if (first && !composite.isNull())
        Recompose();
    // A bar already on screen is recentred horizontally and kept at two thirds of the height,
    // where updateProgress also puts it.
    if (m_progress->isVisible())
        m_progress->move((viewport()->width() - kProgressWidth) / 2, viewport()->height() * 2 / 3);
}

void CVemoView::wheelEvent(QWheelEvent* event)
{
    // Each wheel event with vertical motion steps the zoom once, up for a positive delta; the
    // wheel never scrolls. Events with only horizontal motion are ignored and go on to the parent.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    setZoom(viewgeo::stepZoom(zoom, delta > 0));
    event->accept();
}

int CVemoView::HitHandle(const QPointF& p) const
{
    // Returns the drag kind of the selected layer's handle under the canvas point, or Drag::None
    // when no layer is selected or no handle is hit.
    return currentLayer ? viewgeo::HitHandle(*currentLayer, p, zoom) : viewgeo::Drag::None;
}

int CVemoView::HitLayer(const QPointF& p)
{
    // Changes the selection as a side effect and reports it through layerSelected; a hit gives
    // Drag::Move.
    Layer* hit = viewgeo::HitLayer(*m_doc, p);
    currentLayer = hit;
    if (!hit) {
        // The tree and the value panel let go of the layer too.
        Q_EMIT layerSelected(nullptr);
        PaintView();
        return viewgeo::Drag::None;
    }
    Q_EMIT layerSelected(hit);
    return viewgeo::Drag::Move;
}

void CVemoView::ScaleSubLayers(Layer* layer, const viewgeo::RectF& old)
{
    // A null layer is skipped; old is the layer's rectangle from before the drag.
    if (layer)
        viewgeo::ScaleSubLayers(*m_doc, *layer, old);
}

void CVemoView::ScaleAllLayers(float a, float b)
{
    viewgeo::ScaleAllLayers(*m_doc, a, b);
}

void CVemoView::documentRestored()
{
    // A layer that undo or redo took out of the tree is no longer kept as the selection.
    if (currentLayer && !undo::inTree(*m_doc, currentLayer))
        currentLayer = nullptr;
    // A drag under way started from the state that was just left; finishing
    // it would record that state again.
    dragMode = viewgeo::Drag::None;
    m_dragStep.reset();
    // The canvas may have another size now.
    if (LayoutCanvas(true))
        Recompose();
}

void CVemoView::setCurrentLayer(Layer* layer)
{
    currentLayer = layer;
    PaintView();
}

void CVemoView::afterLoad(bool opened)
{
    // zoomAfterLoad picks the zoom from the document and the present zoom; the fit runs only for a
    // project just opened, and the composite is made again at the document's size either way.
    zoom = float(zoomAfterLoad(*m_doc, zoom));
    if (opened)
        fitIfSmall();
    if (LayoutCanvas(true))
        Recompose();
}

bool CVemoView::fitIfSmall()
{
    const QSize canvas = canvasPixelSize(*m_doc, viewgeo::kDpi);
    // Example: a 400×300 canvas at zoom 1 covers 120 000 pixels; in a 1000×800 client (800 000)
    // that gives 480 000 < 800 000, so the zoom becomes fitZoom(). An empty canvas returns false.
    const double shown = double(canvas.width()) * zoom * double(canvas.height()) * zoom;
    const double client = double(viewport()->width()) * viewport()->height();
    if (canvas.isEmpty() || shown * 4 >= client)
        return false;
    zoom = fitZoom();
    Q_EMIT zoomChanged(viewgeo::zoomPercent(zoom));
    return true;
}

float CVemoView::fitZoom() const
{
    const QSize canvas = canvasPixelSize(*m_doc, viewgeo::kDpi);
    if (canvas.isEmpty() || viewport()->width() <= 0 || viewport()->height() <= 0)
        return zoom;
    // For a 2000×1000 canvas in a 1000×800 viewport, fit = min(0.5, 0.8) = 0.5; the factor 1 -
    // 1e-6 puts it just under 0.5 before the clamps below.
    const double fit = std::min(double(viewport()->width()) / canvas.width(),
                                double(viewport()->height()) / canvas.height());
    // Never below the smallest zoom the wheel reaches nor above the largest
    // the zoom field takes; never rounded up past the window, which would
    // bring scroll bars back.
    const float most = float(limits::limitOf(limits::Field::Zoom).max / 100.0);
    return std::min(std::max(float(fit * (1.0 - 1e-6)), 0.1f), most);
}

void CVemoView::zoomToFit()
{
    setZoom(fitZoom());
}

// ---------------------------------------------------------------------------
// Mouse and focus

void CVemoView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and a press while a drag is already running, go straight to the base class.
    if (event->button() != Qt::LeftButton || dragMode != viewgeo::Drag::None) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    downPoint = event->position().toPoint();
    const QPointF p = viewgeo::clientToCanvas(downPoint, zoom, originX, originY);
    // The selected layer's handles are tried before the layers under the point, so a handle lying
    // over another layer still resizes the selected one.
    if (currentLayer)
        dragMode = HitHandle(p);
    // HitLayer may select a different layer or clear the selection.
    if (dragMode == viewgeo::Drag::None)
        dragMode = HitLayer(p);
    if (currentLayer) {
        // Sub-layers can be selected but not dragged: their mode goes back to None, so no recorder
        // is made for them.
        if (currentLayer->isSubLayer())
            dragMode = viewgeo::Drag::None;
        // downPoint and downRect are the reference for applyDrag on each move and for
        // ScaleSubLayers on release.
        downRect = viewgeo::rectOf(*currentLayer);
        PaintView();
    }
    // The recorder is opened before anything changes, so the whole drag becomes one history step,
    // named by the kind of drag.
    if (dragMode != viewgeo::Drag::None)
        m_dragStep = std::make_unique<undo::Recorder>(
            *m_doc, dragMode == viewgeo::Drag::Move ? QStringLiteral("移动图层") : QStringLiteral("调整图层大小"));
    QAbstractScrollArea::mousePressEvent(event);
}

void CVemoView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragMode != viewgeo::Drag::None && currentLayer
        && (event->buttons() != Qt::NoButton || event->modifiers() != Qt::NoModifier)) {
        // Each move recomputes the layer from the press point and rectangle rather than from the
        // last move; only a repaint follows, and rendering waits for the release.
        viewgeo::applyDrag(*currentLayer, dragMode, downPoint, event->position().toPoint(), downRect, zoom);
        PaintView();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CVemoView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragMode == viewgeo::Drag::None) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // The drag ends before any early return, and the recorder is moved out of m_dragStep, so it is
    // destroyed when this returns, committed or not.
    dragMode = viewgeo::Drag::None;
    const std::unique_ptr<undo::Recorder> step = std::move(m_dragStep);
    // Without a current layer (deleted during the drag) there is nothing to
    // finish, but the drag must still end or every later press is ignored.
    if (!currentLayer || event->position().toPoint() == downPoint)
        return;
    // Sub-layers are scaled inside the open step, so their new places belong to the same history
    // entry as the drag.
    ScaleSubLayers(currentLayer, downRect);
    if (step)
        step->commit();
    Q_EMIT layerSelected(currentLayer);
    Recompose();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CVemoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is not a press for the view.
    event->accept();
}

void CVemoView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // While quietFocus is non-zero, focus arriving does not emit viewActivated.
    if (!quietFocus)
        Q_EMIT viewActivated(this);
}

void CVemoView::keyPressEvent(QKeyEvent* event)
{
    // Keys are the accelerators' business; the view does not scroll by keys.
    event->ignore();
}

// ---------------------------------------------------------------------------
// Drops

static QStringList localFiles(const QMimeData* mime)
{
    // Only URLs naming local files count; a drag carrying none is not accepted.
    QStringList paths;
    if (!mime)
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

void CVemoView::dragEnterEvent(QDragEnterEvent* event)
{
    // Enter and move both check, so the drop stays accepted at every position over the viewport.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CVemoView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CVemoView::dropEvent(QDropEvent* event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    dropFiles(paths);
}

void CVemoView::dropFiles(const QStringList& paths)
{
    // The same rule as a drop anywhere else in the window.
    const DroppedFiles sorted = sortDropped(paths);
    if (!sorted.refused.isEmpty())
        prompter().message(this, refusedFilesText(sorted.refused));
    if (!sorted.imports.isEmpty())
        importing::dropOnView(*this, sorted.imports);
    if (!sorted.projects.isEmpty())
        Q_EMIT openRequested(sorted.projects);
}

// ---------------------------------------------------------------------------
// Painting

void CVemoView::PaintView()
{
    // Only schedules a repaint; the picture is drawn from the stored composite when paintEvent
    // comes.
    viewport()->update();
}

QImage CVemoView::backBuffer() const
{
    // At the screen's own pixels, so the frame and handles stay sharp on a
    // high-density screen; everything is drawn in client coordinates.
    const qreal ratio = devicePixelRatioF();
    // Example: an 800×600 viewport at ratio 2 gives a 1600×1200 buffer; with the ratio set on it,
    // the painter still works in 800×600 client coordinates.
    QImage buffer(viewport()->size() * ratio, QImage::Format_ARGB32);
    if (buffer.isNull())
        return buffer;
    buffer.setDevicePixelRatio(ratio);
    buffer.fill(kBackground);
    QPainter p(&buffer);
    if (!composite.isNull()) {
        // Smoothing only when zoomed; at zoom 1 the composite's pixels map one to one.
        p.setRenderHint(QPainter::SmoothPixmapTransform, zoom != 1.0f);
        p.drawImage(QRect(originX, originY, m_placement.zoomedWidth, m_placement.zoomedHeight), composite);
    }
    // The depth map is drawn at 70% opacity over the rectangle of the selection frame.
    if (showDepthMap && currentLayer && !currentLayer->depthMap.isNull()) {
        const QRect r = viewgeo::selectionFrameRect(*currentLayer, zoom, originX, originY);
        p.setOpacity(0.7);
        p.drawImage(r, currentLayer->depthMap.picture);
        p.setOpacity(1.0);
    }
    // The painter is ended first, so the frame is drawn on a buffer no painter holds.
    p.end();
    if (currentLayer) {
        const QRect r = viewgeo::selectionFrameRect(*currentLayer, zoom, originX, originY);
        viewgeo::DrawSelectionFrame(buffer, r.x(), r.y(), r.width(), r.height());
    }
    return buffer;
}

void CVemoView::paintEvent(QPaintEvent*)
{
    // The whole viewport is drawn again each time; the event's region is not used.
    const QImage buffer = backBuffer();
    QPainter p(viewport());
    p.drawImage(0, 0, buffer);
}

// ---------------------------------------------------------------------------
// Rendering

CVemoView::ViewMode CVemoView::viewMode() const
{
    // The red-cyan mode takes precedence over showLeft, which keeps the side to go back to.
    return m_anaglyph ? AnaglyphMode : showLeft ? LeftMode : RightMode;
}

void CVemoView::Recompose()
{
    // Without a composite (before the first layout, or after it failed) there is nothing to
    // render.
    if (composite.isNull()) {
        PaintView();
        return;
    }
    // Without layers the red-cyan picture would keep whatever was shown
    // before (a deleted last layer, say); the empty canvas is shown instead.
    if (m_anaglyph && m_doc->firstLayer)
        startRender(RenderMode::Anaglyph);
    else
        startRender(showLeft ? RenderMode::Left : RenderMode::Right);
}

void CVemoView::cancelRenders()
{
    // Flags only the most recent render; older ones were flagged when they were superseded.
    if (m_cancel)
        m_cancel->store(true);
}

void CVemoView::startRender(RenderMode mode)
{
    cancelRenders();
    // Raising m_generation makes the finished signal of every older worker do nothing in
    // applyRender.
    const quint64 generation = ++m_generation;
    // The worker reads only this snapshot, never m_doc.
    std::shared_ptr<const CVemoDoc> snapshot = snapshotForRendering(*m_doc);
    auto result = std::make_shared<RenderResult>();
    result->generation = generation;
    if (mode == RenderMode::Anaglyph) {
        // Without layers the anaglyph leaves the picture as it was.
        result->image = composite.copy();
    } else {
        result->image = QImage(composite.size(), QImage::Format_ARGB32);
    }
    img::setDpi(result->image, viewgeo::kDpi, viewgeo::kDpi);
    // Fresh cancel and progress counters for each render; the view keeps them to cancel and to
    // feed the bar, and the worker holds its own shared copies.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<int>>(0);
    auto total = std::make_shared<std::atomic<int>>(0);
    m_cancel = cancel;
    m_done = done;
    m_total = total;
    m_pending = result;

    const AnaglyphMethod method = anaglyph::preferredMethod();
    // Everything the worker uses is captured by value or shared pointer; it does not touch the
    // view.
    QThread* thread = QThread::create([snapshot, result, cancel, done, total, mode, method, proof = printProof,
                                       warps = m_warps] {
        // If the result image could not be allocated the worker ends at once; ready stays false
        // and applyRender keeps the old composite.
        if (result->image.isNull())
            return;
        auto progress = [done, total](int d, int t) {
            total->store(t);
            done->store(d);
        };
        // A superseded render runs to its end; its picture is not shown.
        const bool rendered =
            mode == RenderMode::Anaglyph
                ? RenderAnaglyph(*snapshot, result->image, progress, method, warps->warper())
                : RenderComposite(*snapshot, mode == RenderMode::Left, result->image, progress, warps->warper());
        if (rendered && proof && !cancel->load())
            proof->apply(result->image);
        if (rendered && !cancel->load())
            result->ready.store(true);
    });
    result->thread = thread;
    // Entries whose thread objects are already deleted are pruned first, so the list holds only
    // threads that still exist.
    m_workers.removeAll(QPointer<QThread>());
    m_workers.append(thread);
    // The worker emits finished from its own thread, so applyRender runs queued on the view's
    // thread after it ends; deleteLater then frees the thread object.
    connect(thread, &QThread::finished, this, [this, generation] { applyRender(generation); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_progressTicks = 0;
    m_progressTimer->start();
    thread->start();
}

void CVemoView::applyRender(quint64 generation)
{
    // Only the newest render is accepted: a stale generation, or a result already taken, leaves
    // everything as it is.
    if (!m_pending || m_pending->generation != generation || generation != m_generation)
        return;
    std::shared_ptr<RenderResult> result = std::move(m_pending);
    m_progressTimer->stop();
    m_progress->hide();
    // A result that failed or was cancelled, or that no longer matches the composite's size
    // (remade since), is dropped and the old picture stays.
    if (result->ready.load() && result->image.size() == composite.size())
        composite = result->image;
    PaintView();
}

void CVemoView::updateProgress()
{
    if (!m_pending) {
        m_progressTimer->stop();
        m_progress->hide();
        return;
    }
    if (++m_progressTicks < kProgressDelayTicks)
        return;
    m_progress->setGeometry((viewport()->width() - kProgressWidth) / 2, viewport()->height() * 2 / 3,
                            kProgressWidth, kProgressHeight);
    m_progress->setRange(0, m_total->load() % 65536);
    m_progress->setValue(m_done->load());
    m_progress->show();
}

bool CVemoView::isRendering() const
{
    // True from startRender until the newest render's result has been applied.
    return m_pending != nullptr;
}

void CVemoView::finishRendering()
{
    if (!m_pending)
        return;
    // Blocks the user-interface thread until the newest worker ends and applies its result
    // directly; the queued finished signal later finds m_pending empty and does nothing.
    if (QThread* t = m_pending->thread)
        t->wait();
    applyRender(m_generation);
}
