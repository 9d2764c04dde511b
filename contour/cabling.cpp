/*
 * Runs the contour dialog for an owner layer. The user draws a contour in a CPhotoView, either the
 * dialog's own (m_ownSet) or a chosen sub-layer's, and separates it into a sub-layer of the owner.
 * A ContourWorker thread renders previews. Every command first settles the worker, waiting until
 * it is idle and taking its result, then changes contours or layers, then wakes it with a fresh
 * job. endWorker runs once, from done() or the destructor; after it, commands and worker notices
 * are ignored.
 */
#include "contour/cabling.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "ui/prompter.h"
#include "contour/contourdraw.h"
#include "contour/contourtext.h"
#include "contour/separation.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "ui/areaname.h"

namespace {

const char* const kKeepEdits = "子图层已经在外部编辑过，是否保留编辑内容？";

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Dialog units of the 8-point dialog font, as pixels.
QRect dialogUnits(int x, int y, int w, int h)
{
    // Width units scale by 3/2 and height units by 13/8, in integer division: dialogUnits(6, 5,
    // 74, 14) gives QRect(9, 8, 111, 22).
    return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

uint16_t kindFor(int contourClass)
{
    switch (contourClass) {
    // Left and right edge contours become strip layers; every other class becomes a region layer.
    case ContourClass::LeftEdge: return LayerKind::LeftStrip;
    case ContourClass::RightEdge: return LayerKind::RightStrip;
    default: return LayerKind::Region;
    }
}

int truncToInt(double v)
{
    // NaN and infinities become 0; other values are clamped to ±1e9 first, so the cast to int
    // cannot overflow.
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

} // namespace

CCabling::CCabling(Layer* ownerLayer, Layer* sub, QWidget* parent)
    : QDialog(parent), owner(ownerLayer), subLayer(nullptr)
{
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setWindowTitle(text("布线操作窗口"));
    setSizeGripEnabled(true);

    subLayerList = new QComboBox(this);
    subLayerList->setObjectName(QStringLiteral("combo%1").arg(kSubLayerList));
    subLayerList->setGeometry(dialogUnits(6, 5, 74, 14));
    m_front = new QRadioButton(text("正视图"), this);
    m_front->setObjectName(QStringLiteral("radio%1").arg(kFrontRadio));
    m_front->setGeometry(dialogUnits(95, 6, 40, 10));
    m_side = new QRadioButton(text("侧视图"), this);
    m_side->setObjectName(QStringLiteral("radio%1").arg(kSideRadio));
    m_side->setGeometry(dialogUnits(140, 6, 40, 10));
    m_viewGroup = new QButtonGroup(this);
    // The button ids are the viewChoice values: 0 is the front view, 1 the side view.
    m_viewGroup->addButton(m_front, 0);
    m_viewGroup->addButton(m_side, 1);
    m_front->setChecked(true);
    m_mouseLabel = new QLabel(text("X:  Y:  "), this);
    m_mouseLabel->setObjectName(QStringLiteral("static%1").arg(kMouseText));
    m_mouseLabel->setGeometry(dialogUnits(204, 7, 66, 8));
    m_anchorLabel = new QLabel(text("X:  Y:  "), this);
    m_anchorLabel->setObjectName(QStringLiteral("static%1").arg(kAnchorText));
    m_anchorLabel->setGeometry(dialogUnits(272, 7, 121, 8));
    auto button = [&](int id, const char* caption) {
        auto* b = new QPushButton(text(caption), this);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        // No button becomes default just by taking focus, so Enter always goes to the exit button.
        b->setAutoDefault(false);
        return b;
    };
    m_separate = button(kSeparateButton, "分离");
    m_clear = button(kClearButton, "清除");
    m_exit = button(kExitButton, "退出");
    m_exit->setDefault(true);   // Enter ends the dialog like "退出"

    connect(m_separate, &QPushButton::clicked, this, &CCabling::onSeparate);
    connect(m_clear, &QPushButton::clicked, this, &CCabling::onClear);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(subLayerList, qOverload<int>(&QComboBox::currentIndexChanged), this, &CCabling::onSubLayerChosen);
    // idToggled fires for the button being unchecked too; only the newly checked one triggers
    // onViewChoice.
    connect(m_viewGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            onViewChoice();
    });
    // WM_CONTOUR_READY: posted by the worker, arrives on this thread.
    connect(&m_worker, &ContourWorker::contourReady, this, &CCabling::onContourReady);

    const QImage& picture = owner->leftImage;
    const int w = picture.width(), h = picture.height();
    view = new CPhotoView(this, this);
    view->frontImage = picture;
    // Returns before m_ready is set, so runContourTool will not show the dialog.
    if (w <= 0 || h <= 0)
        return;   // a layer without a picture has nothing to contour
    view->resultImage = img::create(w, h);
    if (view->resultImage.isNull()) {
        prompter().message(this, text(contourText::kOutOfMemory), text("警告"));
        return;
    }
    // Canvas inches map onto the owner's pixels.
    img::setDpi(view->resultImage, dpiX(), dpiY());

    resize(850, 527);
    // The layout must come before enterSubLayer, which centres the outline using the pane sizes
    // set here.
    layoutControls(size());

    // A given sub-layer is edited directly; otherwise the dialog starts its own empty contour.
    if (sub) {
        subLayer = sub;
        enterSubLayer(sub);
    } else {
        startNewContour();
    }
    // The first job starts the worker thread; wakeWorker later sends jobs only while that thread
    // runs.
    m_worker.start(makePreviewJob(*owner, subLayer, QSize(w, h), dpiX(), dpiY()));

    // While m_filling is set, onSubLayerChosen ignores the combo's index changes, so filling the
    // list and selecting the start entry do not switch layers.
    m_filling = true;
    for (Layer* s = owner->firstChild; s; s = s->next)
        addListEntry(s);
    selectListEntry(subLayer);
    m_filling = false;
    m_ready = true;
}

CCabling::~CCabling()
{
    // endWorker returns at once if done() has already ended the worker.
    endWorker();
    if (view)
        view->contour = nullptr;
}

double CCabling::dpiX() const
{
    const int w = owner->leftImage.width();
    // Picture pixels per unit of the owner's width: a 1200-pixel picture on an owner 4 wide gives
    // 300. A width of 0 or less falls back to the image's own DPI.
    return owner->width > 0 ? w / double(owner->width) : img::dpiX(owner->leftImage);
}

double CCabling::dpiY() const
{
    const int h = owner->leftImage.height();
    return owner->height > 0 ? h / double(owner->height) : img::dpiY(owner->leftImage);
}

ContourSet* CCabling::workingSet() const
{
    // A chosen sub-layer's set wins; otherwise the dialog's own, which is null after done() has
    // reset it.
    if (subLayer)
        return subLayer->contour.get();
    return m_ownSet.get();
}

// ---------------------------------------------------------------------------
// Layout

void CCabling::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutControls(event->size());
}

void CCabling::layoutControls(QSize client)
{
    const int w = client.width();
    if (view) {
        // The view fills everything below the top row of controls; the height never goes below 0.
        view->setGeometry(0, kTopRow, w, std::max(client.height() - kTopRow, 0));
        // A hidden window gets its size event only when shown; the panes
        // are needed before that to centre a sub-layer's outline.
        view->layoutPanes(view->maximumViewportSize());
    }
    // The three buttons are placed from the right edge, 70 pixels apart, so they follow the
    // dialog's width.
    m_separate->setGeometry(w - 220, 10, 50, 24);
    m_clear->setGeometry(w - 150, 10, 50, 24);
    m_exit->setGeometry(w - 80, 10, 50, 24);
}

// ---------------------------------------------------------------------------
// Services for the editing window

void CCabling::refreshProfile()
{
    if (!view)
        return;
    contourdraw::drawDepthProfile(view->profileOverlay, owner->leftImage.height(), *owner, subLayer, workingSet());
    view->viewport()->update();
}

void CCabling::wakeWorker()
{
    // Once the worker has ended, or if it never started, there is no thread to wake.
    if (m_ended || !m_worker.isRunning())
        return;
    // Each wake sends a fresh job built from the current sub-layer and the current size of the
    // result image.
    m_worker.wake(makePreviewJob(*owner, subLayer, view->resultImage.size(), dpiX(), dpiY()));
}

void CCabling::showStatus(const QString& mouse, const QString& anchor)
{
    mouseText = mouse;
    anchorText = anchor;
    m_mouseLabel->setText(mouseText);
    m_anchorLabel->setText(anchorText);
}

void CCabling::setViewChoice(int choice)
{
    // Checking the button fires idToggled and so onViewChoice, which brings the view to the same
    // choice.
    viewChoice = choice;
    (choice ? m_side : m_front)->setChecked(true);
}

void CCabling::onViewChoice()
{
    // Any id other than 1, including -1 when nothing is checked, counts as the front view.
    viewChoice = m_viewGroup->checkedId() == 1 ? 1 : 0;
    if (!view || viewChoice == view->sideView)
        return;
    view->sideView = viewChoice;
    // The side view shows the depth profile, so the profile is redrawn before the back buffer is
    // rendered.
    if (viewChoice == 1)
        refreshProfile();
    view->renderBackBuffer();
}

// ---------------------------------------------------------------------------
// The worker

void CCabling::settleWorker()
{
    // Waits for the pass that is running or queued, so its result is taken before the contour or
    // layers change under it.
    m_worker.waitUntilIdle();
    takeOverResult(true);
}

void CCabling::takeOverResult(bool report)
{
    std::optional<PreviewResult> result = m_worker.takeResult();
    if (!result)
        return;
    // The separation is taken over only when its target is still the chosen sub-layer.
    if (result->target && result->target == subLayer)
        takeOverSeparation(*result, *subLayer);
    // A preview picture replaces the result image even when its target is no longer chosen.
    if (!result->picture.isNull() && view) {
        view->resultImage = result->picture;
        view->renderBackBuffer();
    }
    if (report && result->target)
        reportSeparation(result->separation, true);
}

void CCabling::onContourReady()
{
    if (m_ended)
        return;
    takeOverResult(true);
    if (view)
        view->onContourReady();
}

void CCabling::reportSeparation(int result, bool preview)
{
    switch (result) {
    // Only Refused, OutOfMemory and NoRegion have messages; every other result, success included,
    // shows nothing.
    case SeparateResult::Refused: prompter().message(this, text(contourText::kAnchorOutOfBounds)); break;
    case SeparateResult::OutOfMemory: prompter().message(this, text(contourText::kOutOfMemory)); break;
    case SeparateResult::NoRegion:
        // A contour still being drawn often encloses nothing yet.
        if (!preview)
            prompter().message(this, text(contourText::kNoContour));
        break;
    default: break;
    }
}

void CCabling::endWorker()
{
    if (m_ended)
        return;
    m_ended = true;
    // The pass that runs (or is queued) finishes, and its outcome is kept;
    // after that the thread ends and nothing runs any more.
    m_worker.waitUntilIdle();
    // The last result is kept but not reported, so no message box appears while the dialog closes.
    takeOverResult(false);
    m_worker.stop();
}

// ---------------------------------------------------------------------------
// Sub-layers

void CCabling::addListEntry(Layer* layer)
{
    // The flag is saved and restored rather than cleared, so a call inside the constructor's
    // filling loop leaves it set for the rest of the loop.
    const bool filling = m_filling;
    m_filling = true;
    // The layer pointer is stored as item data; onSubLayerChosen and selectListEntry read it back.
    subLayerList->addItem(layer->name, QVariant::fromValue(static_cast<void*>(layer)));
    m_filling = filling;
}

void CCabling::selectListEntry(const Layer* layer)
{
    const bool filling = m_filling;
    m_filling = true;
    int index = -1;
    // A layer not in the list leaves index at -1, so nothing is selected.
    for (int i = 0; i < subLayerList->count(); ++i)
        if (subLayerList->itemData(i).value<void*>() == layer)
            index = i;
    subLayerList->setCurrentIndex(layer ? index : -1);
    m_filling = filling;
}

void CCabling::startNewContour()
{
    // Any previous own set is destroyed here, and the view is pointed at the new one.
    m_ownSet = std::make_unique<ContourSet>();
    if (view) {
        view->contour = m_ownSet.get();
        view->viewport()->update();
    }
}

void CCabling::enterSubLayer(Layer* sub)
{
    if (sub->contour) {
        // Answering yes keeps the Edited flag and, with it, the sub-layer's external edits.
        if (LayerKind::isEdited(sub->kind) && !prompter().askYesNo(this, text(kKeepEdits), text("注意"))) {
            // The next separation cuts the picture out of the owner again.
            sub->kind &= ~LayerKind::Edited;
        }
    } else {
        sub->contour = std::make_unique<ContourSet>();
        const QImage& picture = owner->leftImage;
        // A sub-layer without a contour gets one traced from its pixels, offset by its position
        // within the owner in owner-picture pixels. For example, sub x 10, owner x 0, owner width
        // 100 and picture width 1000 give ox = 100.
        const int ox = owner->width > 0 ? truncToInt(double(sub->x - owner->x) * picture.width() / owner->width) : 0;
        const int oy = owner->height > 0 ? truncToInt(double(sub->y - owner->y) * picture.height() / owner->height) : 0;
        QImage pixels = sub->leftImage;
        // The tracer is given ARGB32 pixels; any other format is converted first.
        if (!pixels.isNull() && pixels.format() != QImage::Format_ARGB32)
            pixels = pixels.convertToFormat(QImage::Format_ARGB32);
        if (!pixels.isNull())
            traceOutline(*sub->contour, pixels, ox, oy, pixels.width(), pixels.height());
        // rightImage starts as a copy of leftImage.
        sub->rightImage = sub->leftImage;
    }
    view->contour = sub->contour.get();
    // Centres the view on the contour's root anchor at the current zoom, clamped to what can be
    // scrolled.
    if (const Anchor* root = sub->contour->root)
        view->scrollToClamped(int(root->frontX * view->zoom - float(view->paneWidth / 2)),
                              int(root->frontY * view->zoom - float(view->paneHeight / 2)));
    view->viewport()->update();
}

void CCabling::onSubLayerChosen(int index)
{
    // Ignored while the list is filled in code, when nothing is selected, and after the worker has
    // ended.
    if (m_filling || index < 0 || m_ended)
        return;
    Layer* chosen = static_cast<Layer*>(subLayerList->itemData(index).value<void*>());
    if (!chosen || chosen == subLayer)
        return;
    settleWorker();
    // Leaving the dialog's own contour discards it; the view lets go of it before it is freed.
    if (!subLayer) {
        view->contour = nullptr;
        m_ownSet.reset();
    }
    subLayer = chosen;
    enterSubLayer(chosen);
    // In the side view, the depth profile is redrawn for the newly chosen sub-layer.
    if (viewChoice == 1)
        refreshProfile();
    wakeWorker();
}

// ---------------------------------------------------------------------------
// Commands

void CCabling::onSeparate()
{
    if (m_ended)
        return;
    // The worker must be idle before the contour is classified and a layer separated, because both
    // read or change what it renders.
    settleWorker();
    ContourSet* set = workingSet();
    // No working set counts as no contour.
    const int rc = set ? classifyContour(*set, owner->leftImage) : ContourClass::None;
    if (rc == ContourClass::None) {
        prompter().message(this, text(contourText::kNoContour));
        return;
    }
    if (subLayer) {
        // A chosen sub-layer is separated again from the owner; on failure the dialog stays on it
        // with its contour.
        const int result = separateLayer(*subLayer, *owner);
        if (result != SeparateResult::Separated) {
            reportSeparation(result, false);
            return;
        }
    } else {
        CAreaName nameDialog(this);
        // Cancelling the name dialog leaves the drawn contour in place.
        if (prompter().exec(nameDialog) != QDialog::Accepted)
            return;
        Layer* layer = CVemoDoc::newLayer();
        layer->name = nameDialog.layerName;
        layer->ownerName = owner->name;
        // The new layer takes the dialog's contour; m_ownSet is null until it is restored on
        // failure or startNewContour makes a new one.
        layer->contour = std::move(m_ownSet);
        layer->visible = 1;
        layer->depth = 0;
        layer->kind = kindFor(rc);
        // Separated before it joins the list: it stands first there, so
        // every region separated earlier counts as earlier either way.
        const int result = separateLayer(*layer, *owner);
        if (result != SeparateResult::Separated) {
            // Nothing is added; the contour stays to be mended.
            m_ownSet = std::move(layer->contour);
            CVemoDoc::destroyLayer(layer);
            view->contour = m_ownSet.get();
            reportSeparation(result, false);
            return;
        }
        CVemoDoc::insertSubLayerFront(owner, layer);
        addListEntry(layer);
        m_layersAdded = true;
    }
    // After either path, the dialog goes back to a fresh own contour with no list entry selected.
    subLayer = nullptr;
    selectListEntry(nullptr);
    startNewContour();
    if (viewChoice == 1)
        refreshProfile();
    wakeWorker();
}

void CCabling::onClear()
{
    if (m_ended)
        return;
    settleWorker();
    // Clearing while on a sub-layer leaves it; its contour stays with the layer unless it is a PSD
    // layer.
    if (subLayer) {
        Layer* sub = subLayer;
        subLayer = nullptr;
        startNewContour();
        // A PSD layer goes back to its imported state; any other keeps
        // what its separation gave it.
        if (sub->kind == LayerKind::PsdLayer) {
            sub->rightImage = QImage();
            sub->contour.reset();
            sub->spans.clear();
        }
    } else if (m_ownSet) {
        // Without a sub-layer, the dialog's own contour is emptied in place.
        clearContour(*m_ownSet);
    }
    selectListEntry(nullptr);
    if (viewChoice == 1)
        refreshProfile();
    view->viewport()->update();
    wakeWorker();
}

void CCabling::done(int result)
{
    // m_ended is set here, so a contourReady notice still queued for this thread does nothing.
    endWorker();
    // The view lets go of the working set: a sub-layer keeps its own, and
    // a contour that was never separated is discarded.
    if (view)
        view->contour = nullptr;
    m_ownSet.reset();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------

bool runContourTool(QWidget* parent, Layer& owner, Layer* subLayer, bool* layersAdded)
{
    CCabling dialog(&owner, subLayer, parent);
    // The constructor leaves the dialog not ready when the owner has no picture or the result
    // image could not be made; nothing is shown then.
    if (!dialog.isReady())
        return false;
    prompter().exec(dialog);
    // layersAdded is optional; it tells whether any new sub-layer was separated during the dialog.
    if (layersAdded)
        *layersAdded = dialog.layersAdded();
    return true;
}
