#include "view/depthmapcommands.h"

#include "ui/prompter.h"
#include "model/depthmap.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "stereo/stereodepth.h"
#include "ui/progresswindow.h"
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

// A new picture for a map keeps the depths the user gave the old one.
DepthMap withPicture(const Layer& layer, const QImage& picture)
{
    DepthMap map = layer.depthMap;
    if (map.isNull()) {
        map.near = depthmap::kDefaultNear;
        map.far = depthmap::kDefaultFar;
    }
    map.picture = picture;
    return map;
}

// A ramp over the current layer's picture, as one undoable step.
template <typename MakeRamp> void ramp(CVemoView& view, const QString& text, MakeRamp make)
{
    Layer* layer = view.currentLayer;
    if (!layer)
        return say(view, kNoLayer);
    const QSize size = depthmap::rampSize(layer->leftImage.width(), layer->leftImage.height());
    if (size.isEmpty())
        return say(view, kNoPicture);
    const QImage picture = make(size);
    if (picture.isNull())
        return say(view, stereo::kNoMemory);
    setMap(view, layer, withPicture(*layer, picture), text);
}

const char* refusalText(stereo::Refusal r)
{
    switch (r) {
    case stereo::Refusal::NoPair: return stereo::kNotAPair;
    case stereo::Refusal::TooFewMatches: return kFewFeatures;
    case stereo::Refusal::NoMemory: return stereo::kNoMemory;
    default: return kNoMatch;
    }
}

} // namespace

void fromPair(CVemoView& view)
{
    Layer* layer = view.currentLayer;
    if (!layer)
        return say(view, kNoLayer);
    const QString refused = stereo::checkPairLayer(layer);
    if (!refused.isEmpty())
        return prompter().message(&view, refused);
    // The worker reads copies (shared pictures): the layer stays the
    // window's while the window waits.
    const QImage left = layer->leftImage, right = layer->rightImage;
    const double rectWidth = layer->width;
    const float canvasWidth = view.document()->canvasWidth;
    stereo::PairDepth result;
    progresswindow::run(&view, {QString::fromUtf8(kWorking), QStringLiteral("深度图"), QStringLiteral("depthProgress")},
                        [&](const render::Progress& progress, const std::atomic<bool>& cancel) {
                            stereo::DepthOptions options;
                            options.cancel = &cancel;
                            options.progress = [&](int percent) { progress(percent, 100); };
                            result = stereo::depthFromPair(left, right, rectWidth, canvasWidth, options);
                        });
    if (result.refusal == stereo::Refusal::Cancelled)
        return;
    if (result.map.isNull())
        return say(view, refusalText(result.refusal));
    setMap(view, layer, result.map, QStringLiteral("从立体对生成深度图"));
    if (result.notRectified)
        prompter().message(&view, QString::fromUtf8(kNotRectified).arg(result.rowErrorPx, 0, 'f', 1));
}

void linearRamp(CVemoView& view)
{
    // White (near) at the top: the ground near the viewer is usually at the
    // bottom of a photograph, the sky far at the top, so the user turns the
    // depths round in the value panel when the picture is the other way.
    ramp(view, QStringLiteral("线性渐变深度图"), [](QSize size) { return depthmap::linearRamp(size, 90); });
}

void radialRamp(CVemoView& view)
{
    ramp(view, QStringLiteral("径向渐变深度图"),
         [](QSize size) { return depthmap::radialRamp(size, QPointF(0.5, 0.5), 0.5); });
}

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
    setMap(view, layer, withPicture(*layer, picture), QStringLiteral("深度图"));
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
