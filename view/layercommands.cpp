// The view's commands on the selected layer's place: its drawing order,
// moving it by keys, copying it between projects, and the zoom keys.

#include <QCoreApplication>
#include <QPointer>

#include "ui/commandids.h"
#include "ui/prompter.h"
#include "ui/statusnotice.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "panels/layerorder.h"
#include "view/vemoview.h"
#include "view/viewgeometry.h"

namespace {

// Each step gives a command id, the restack kind for layerorder and the name used both for undo
// and in the no-selection message.
struct StackStep {
    int id;
    layerorder::Restack where;
    const char* name;
};

constexpr StackStep kStackSteps[] = {
    {cmd::BringToFront, layerorder::Restack::ToFront, "置于顶层"},
    {cmd::BringForward, layerorder::Restack::Forward, "上移一层"},
    {cmd::SendBackward, layerorder::Restack::Backward, "下移一层"},
    {cmd::SendToBack, layerorder::Restack::ToBack, "置于底层"},
};

// The copied layer, kept as it was when copied, for any project to paste.
QPointer<CVemoDoc>& clipboard()
{
    // The project is parented to the application object, so it lives until it is replaced. The
    // QPointer reads null if that project is deleted elsewhere.
    static QPointer<CVemoDoc> clip;
    return clip;
}

} // namespace

bool CVemoView::layerCommand(int id)
{
    // The restack table is tried before the switch. The return value tells the caller whether the
    // command was handled here, and false means the id is not a layer command.
    for (const StackStep& s : kStackSteps)
        if (s.id == id) {
            onRestack(int(s.where), QString::fromUtf8(s.name));
            return true;
        }
    switch (id) {
    case cmd::ZoomIn: setZoom(viewgeo::stepZoom(zoom, true)); return true;
    case cmd::ZoomOut: setZoom(viewgeo::stepZoom(zoom, false)); return true;
    case cmd::ZoomActual: setZoom(1.0f); return true;
    case cmd::NudgeLeft: nudge(-1, 0); return true;
    case cmd::NudgeRight: nudge(1, 0); return true;
    case cmd::NudgeUp: nudge(0, -1); return true;
    case cmd::NudgeDown: nudge(0, 1); return true;
    case cmd::Copy: copyLayer(); return true;
    case cmd::Cut:
        // Cut deletes only after a successful copy, so having no selection, or a sub-layer
        // selected, removes nothing.
        if (copyLayer())
            onDelete();
        return true;
    case cmd::Paste: pasteLayer(); return true;
    default: return false;
    }
}

void CVemoView::onRestack(int where, const QString& name)
{
    if (!currentLayer) {
        prompter().message(this, QStringLiteral("必须先选定一个图层,才能%1！").arg(name));
        return;
    }
    Layer* layer = currentLayer;
    // The recorded lambda returns restack's result, and false means the layer was already in that
    // place.
    const bool moved = undo::record(*m_doc, name, [&] {
        return layerorder::restack(*m_doc, layer, layerorder::Restack(where));
    });
    if (!moved) {
        StatusNotice::instance().announce(QStringLiteral("“%1”已经在那里，没有移动").arg(layer->name));
        return;
    }
    Recompose();
    // The tree shows the new order with the layer still selected.
    Q_EMIT viewActivated(this);
}

void CVemoView::setZoom(float z)
{
    // zoom is stored before the layout so that LayoutCanvas and PaintView use the new value; the
    // view is repainted whatever LayoutCanvas returns.
    zoom = z;
    LayoutCanvas(false);
    PaintView();
    Q_EMIT zoomChanged(viewgeo::zoomPercent(zoom));
}

void CVemoView::nudge(int dx, int dy)
{
    // A sub-layer follows its owner, as with the mouse.
    if (!currentLayer) {
        prompter().message(this, QStringLiteral("必须先选定一个图层,才能移动！"));
        return;
    }
    // A selected sub-layer is ignored without any message.
    if (currentLayer->isSubLayer())
        return;
    Layer& layer = *currentLayer;
    // One pixel of the screen, whatever the zoom.
    const float step = 1.0f / (float(viewgeo::kDpi) * zoom);
    // The rectangle is taken before the move, so ScaleSubLayers can map the sub-layers from the
    // old place to the new one.
    const viewgeo::RectF old = viewgeo::rectOf(layer);
    undo::record(*m_doc, QStringLiteral("移动图层"), [&] {
        layer.x += dx * step;
        layer.y += dy * step;
        ScaleSubLayers(&layer, old);
    });
    Q_EMIT layerSelected(&layer);
    Recompose();
}

bool CVemoView::copyLayer()
{
    if (!currentLayer) {
        prompter().message(this, QStringLiteral("必须先选定一个图层,才能复制！"));
        return false;
    }
    if (currentLayer->isSubLayer()) {
        prompter().message(this, QStringLiteral("子图层只能随它所在的图层一起复制，请选定“%1”。").arg(currentLayer->ownerName));
        return false;
    }
    QPointer<CVemoDoc>& clip = clipboard();
    // The previous clipboard project is deleted before a new one holds a copy, so later edits of
    // the source layer do not reach the clipboard.
    delete clip;
    clip = new CVemoDoc(QCoreApplication::instance());
    clip->appendTopLayer(layerorder::copyLayer(*currentLayer));
    StatusNotice::instance().announce(QStringLiteral("已复制图层“%1”").arg(currentLayer->name));
    return true;
}

void CVemoView::pasteLayer()
{
    const QPointer<CVemoDoc>& clip = clipboard();
    if (!clip || !clip->firstLayer) {
        prompter().message(this, QStringLiteral("没有复制的图层可以粘贴。"));
        return;
    }
    Layer* pasted = nullptr;
    // pasted is set inside the recorded lambda, and the pasted layer then becomes the view's
    // selection.
    undo::record(*m_doc, QStringLiteral("粘贴图层"), [&] { pasted = layerorder::pasteLayer(*m_doc, *clip->firstLayer); });
    currentLayer = pasted;
    if (LayoutCanvas(true))
        Recompose();
    Q_EMIT viewActivated(this);
    StatusNotice::instance().announce(QStringLiteral("已粘贴图层“%1”，位于最顶层").arg(pasted->name));
}
