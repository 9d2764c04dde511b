#include "view/depthmapcommands.h"

#include "ui/prompter.h"
#include "model/depthmap.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "view/vemoview.h"

namespace depthmapcommands {

namespace {

void say(CVemoView& view, const char* text)
{
    prompter().message(&view, QString::fromUtf8(text));
}

// One undoable step that gives the layer this map (a null one removes it).
void setMap(CVemoView& view, Layer* layer, const DepthMap& map, const QString& text)
{
    undo::record(*view.document(), text, [&] { layer->depthMap = map; });
    view.document()->notifyChanged();
    view.Recompose();
}

} // namespace

void fromFile(CVemoView& view)
{
    Layer* layer = view.currentLayer;
    if (!layer)
        return say(view, kNoLayer);
    FileDialogSpec spec;
    spec.filter = QStringLiteral("图像文件(*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff)|*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff|");
    const QStringList paths = prompter().openFiles(&view, spec);
    if (paths.isEmpty())
        return;
    const QImage picture = depthmap::readMapFile(paths.first(), nullptr);
    if (picture.isNull())
        return say(view, kUnreadable);
    // A new picture for a map keeps the depths the user gave the old one.
    DepthMap map = layer->depthMap;
    if (map.isNull()) {
        map.near = depthmap::kDefaultNear;
        map.far = depthmap::kDefaultFar;
    }
    map.picture = picture;
    setMap(view, layer, map, QStringLiteral("深度图"));
}

void remove(CVemoView& view)
{
    Layer* layer = view.currentLayer;
    if (!layer)
        return say(view, kNoLayer);
    if (layer->depthMap.isNull())
        return say(view, kNoMap);
    setMap(view, layer, DepthMap(), QStringLiteral("移除深度图"));
}

void toggleShow(CVemoView& view)
{
    if (!view.currentLayer && !view.showDepthMap) {
        prompter().message(&view, QStringLiteral("必须先选定一个图层,才能显示深度图！"));
        return;
    }
    view.showDepthMap = !view.showDepthMap;
    view.PaintView();
}

} // namespace depthmapcommands
