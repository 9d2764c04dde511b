// The commands of the main view: view modes, layer editing, colour keying
// and the exports.

#include "ui/commandids.h"
#include "ui/filemessages.h"
#include "ui/prompter.h"
#include "ui/statusnotice.h"
#include "contour/cabling.h"
#include "model/encoder.h"
#include "model/projectfile.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "print/printcommands.h"
#include "tools/toolcommands.h"
#include "view/depthfitcommand.h"
#include "view/depthmapcommands.h"
#include "view/proofcommand.h"
#include "view/importservice.h"
#include "view/layeredit.h"
#include "view/aligncommand.h"
#include "view/anaglyph.h"
#include "view/exportprogress.h"
#include "view/exports.h"
#include "view/rendersnapshot.h"
#include "view/keying.h"
#include "view/vemoview.h"

namespace {

// Shows a UTF-8 text through the program's prompter, with an optional title.
void say(QWidget* owner, const char* text, const QString& title = QString())
{
    prompter().message(owner, QString::fromUtf8(text), title);
}

// What the program says when a picture cannot be made for lack of memory;
// the project stays as it was.
const char* const kNoMemory = "内存不足！";

} // namespace

bool CVemoView::OnCommand(int id)
{
    // Each listed id runs its handler and returns true; any other id goes to layerCommand, whose
    // answer is returned.
    switch (id) {
    case cmd::LeftView: onLeftView(); return true;
    case cmd::RightView: onRightView(); return true;
    case cmd::AnaglyphView: onAnaglyphView(); return true;
    case cmd::AnaglyphGray:
    case cmd::AnaglyphColor:
    case cmd::AnaglyphHalfColor:
    case cmd::AnaglyphDubois:
        // Picking a method shows it at once.
        anaglyph::setPreferredMethod(AnaglyphMethod(id - cmd::AnaglyphGray));
        onAnaglyphView();
        return true;
    case cmd::DeleteLayer: onDelete(); return true;
    case cmd::FitToGrating: onFitToGrating(); return true;
    case cmd::SwapLeftRight: onSwap(); return true;
    case cmd::ExtendEdges: onExtendEdges(); return true;
    case cmd::SplitPair: onSplitPair(); return true;
    case cmd::AlignPair: aligning::alignSelectedPair(*this); return true;
    case cmd::PhotoCorrection: onPhotoCorrection(); return true;
    case cmd::ContourTool: onContourTool(); return true;
    case cmd::LocalPatch: onLocalPatch(); return true;
    case cmd::KeyTransparent: onKeyTransparent(); return true;
    case cmd::KeyBlue: onKeyBlue(); return true;
    case cmd::ExportLeft: onExportLayer(true); return true;
    case cmd::ExportRight: onExportLayer(false); return true;
    case cmd::ExportAnaglyph: onExportAnaglyph(); return true;
    case cmd::ExportPair: onExportPair(); return true;
    case cmd::ImportRight: importing::importRight(*this); return true;
    case cmd::ReplaceLeft: importing::replaceImage(*this, true); return true;
    case cmd::ReplaceRight: importing::replaceImage(*this, false); return true;
    // Prints from the composite as it stands, with the side now shown.
    case cmd::Print: printcommands::runPrintPreview(this, composite, *m_doc, showLeft != 0); return true;
    case cmd::ZoomToFit: zoomToFit(); return true;
    case cmd::DepthMapFromFile: depthmapcommands::fromFile(*this); return true;
    case cmd::DepthMapFromPair: depthmapcommands::fromPair(*this); return true;
    case cmd::DepthMapLinearRamp: depthmapcommands::linearRamp(*this); return true;
    case cmd::DepthMapRadialRamp: depthmapcommands::radialRamp(*this); return true;
    case cmd::DepthMapRemove: depthmapcommands::remove(*this); return true;
    case cmd::DepthMapShow: depthmapcommands::toggleShow(*this); return true;
    case cmd::FitDepthToLens: depthfit::fitDepthToLens(*this); return true;
    case cmd::PrintProof: proofcommand::toggle(*this); return true;
    default: return layerCommand(id);
    }
}

void CVemoView::setViewMode(ViewMode mode)
{
    // Only sets the mode and tells the panels; the callers render.
    m_anaglyph = mode == AnaglyphMode;
    if (mode != AnaglyphMode)
        showLeft = mode == LeftMode ? 1 : 0;
    Q_EMIT viewModeChanged(mode);
}

void CVemoView::onLeftView()
{
    setViewMode(LeftMode);
    Recompose();
}

void CVemoView::onRightView()
{
    setViewMode(RightMode);
    Recompose();
}

void CVemoView::onAnaglyphView()
{
    setViewMode(AnaglyphMode);
    // A project without layers keeps its picture; the mode shows once
    // there is something to see.
    if (!m_doc->firstLayer || composite.isNull())
        return;
    startRender(RenderMode::Anaglyph);
}

void CVemoView::onDelete()
{
    Layer* layer = currentLayer;
    if (!layer) {
        say(this, "没有选定操作图层!");
        return;
    }
    // A layer with children is refused, so no sub-layer is left without its owner.
    if (layer->firstChild) {
        prompter().message(this, QStringLiteral("图层“%1”含有子图层，不能删除；请先删除它的子图层。").arg(layer->name));
        return;
    }
    // The history keeps the layer (and deletes it once no step names it).
    undo::Recorder step(*m_doc, QStringLiteral("删除图层"));
    m_doc->unlinkLayer(layer);
    step.commit();
    // The panels and every view of this document drop the layer only after the step is committed,
    // then the picture is rendered without it.
    Q_EMIT layerRemoving(layer);
    forgetLayer(m_doc, layer);
    currentLayer = nullptr;
    Recompose();
}

void CVemoView::onFitToGrating()
{
    if (!currentLayer)
        return;
    Layer& layer = *currentLayer;
    // Renders again only when the value passed back through undo::record is true.
    if (undo::record(*m_doc, QStringLiteral("适合光栅"), [&] { return layeredit::fitToGrating(*m_doc, layer); }))
        Recompose();
}

void CVemoView::onSwap()
{
    if (!currentLayer) {
        say(this, "必须先选定一个图层,才能左右交换！");
        return;
    }
    // A swap needs a right picture to exchange with the left one.
    if (currentLayer->rightImage.isNull()) {
        say(this, "没有右图不能进行左右图交换操作!");
        return;
    }
    Layer& layer = *currentLayer;
    undo::record(*m_doc, QStringLiteral("左右交换"), [&] { layeredit::swapImages(layer); });
    Recompose();
}

void CVemoView::onExtendEdges()
{
    if (!currentLayer) {
        say(this, "没有选择操作内容!");
        return;
    }
    if (currentLayer->isSubLayer()) {
        say(this, "子图层不能做扩展操作!");
        return;
    }
    Layer& layer = *currentLayer;
    const auto extended = undo::record(*m_doc, QStringLiteral("扩展边缘"), [&] { return layeredit::extendEdges(layer); });
    // On NoMemory the project stays as it was and nothing is rendered.
    if (extended == layeredit::Result::NoMemory) {
        say(this, kNoMemory);
        return;
    }
    Recompose();
}

void CVemoView::onSplitPair()
{
    if (!currentLayer) {
        say(this, "没有选择操作内容!");
        return;
    }
    if (currentLayer->isSubLayer()) {
        say(this, "不能切分子图层!！");
        return;
    }
    if (currentLayer->firstChild) {
        say(this, "有子图层不能切分！");
        return;
    }
    if (!currentLayer->rightImage.isNull()) {
        say(this, "右图已经存在！");
        return;
    }
    Layer& layer = *currentLayer;
    // Only a top-level layer with no children and no right picture yet reaches the split; NoImage
    // ends without a message.
    switch (undo::record(*m_doc, QStringLiteral("对图切分"), [&] { return layeredit::splitPair(layer); })) {
    case layeredit::Result::NoMemory: say(this, kNoMemory); return;
    case layeredit::Result::NoImage: return;
    case layeredit::Result::Done: break;
    }
    Recompose();
    // After a successful split, viewActivated is emitted, as after the contour tool added layers.
    Q_EMIT viewActivated(this);
}

void CVemoView::onPhotoCorrection()
{
    const QString title = QStringLiteral("提示");
    if (!currentLayer) {
        say(this, "请选择一个要校正的照片!", title);
        return;
    }
    if (currentLayer->isSubLayer()) {
        say(this, "子图层不需要做校正!", title);
        return;
    }
    if (currentLayer->rightImage.isNull()) {
        say(this, "单张图不需要做校正！", title);
        return;
    }
    // The whole correction dialog is one step, committed whatever the dialog did, and the picture
    // is rendered afterwards.
    undo::Recorder step(*m_doc, QStringLiteral("照片校正"));
    phototools::runPhotoCorrection(this, *currentLayer);
    step.commit();
    Recompose();
}

void CVemoView::onContourTool()
{
    if (!currentLayer) {
        say(this, "没有选定操作图层!");
        return;
    }
    Layer* owner = currentLayer;
    Layer* subLayer = nullptr;
    // A sub-layer is contoured on its owner's picture; the tree holds only
    // two levels, so it never becomes an owner itself.
    if (LayerKind::isCutOut(currentLayer->kind) || currentLayer->isSubLayer()) {
        bool duplicate = false;
        owner = m_doc->findOwner(currentLayer, &duplicate);
        if (duplicate) {
            say(this, "有相同的图层名称存在，请修改文件名后继续编辑!");
            return;
        }
        if (!owner) {
            say(this, "找不到该子图层所属的图层，不能编辑!");
            return;
        }
        subLayer = currentLayer;
    }
    bool layersAdded = false;
    // Separations and contour edits made in the tool are one step, taken
    // whether the tool ends with its own button or is closed.
    undo::Recorder step(*m_doc, QStringLiteral("布线"));
    const bool ran = runContourTool(this, *owner, subLayer, &layersAdded);
    // The step is committed even when the tool reports it did not run, but only a run renders
    // again.
    step.commit();
    if (!ran)
        return;
    Recompose();
    // The layer panels show the sub-layers the tool added.
    if (layersAdded)
        Q_EMIT viewActivated(this);
}

void CVemoView::onLocalPatch()
{
    if (!currentLayer) {
        say(this, "没有选定操作图层!");
        return;
    }
    // An edge strip has only the picture its owner's edge is warped into;
    // it is made anew from the owner and has nothing of its own to patch.
    if (currentLayer->leftImage.isNull()) {
        say(this, "该图层没有可修补的图像，请修补它的主图层！");
        return;
    }
    undo::Recorder step(*m_doc, QStringLiteral("局部修补"));
    // When the patch tool returns false, this returns before the commit and nothing is rendered.
    if (!phototools::runLocalPatch(this, *m_doc, *currentLayer))
        return;
    step.commit();
    Recompose();
}

void CVemoView::onKeyTransparent()
{
    if (!currentLayer) {
        say(this, "必须先选定一个图层,才能透明！");
        return;
    }
    Layer& layer = *currentLayer;
    undo::record(*m_doc, QStringLiteral("透明"), [&] {
        // Runs for side -1 and side 1 inside one recorded step, the same side numbers
        // saveLayerImage takes for left and right.
        KeyTransparent(-1, layer);
        KeyTransparent(1, layer);
    });
    Recompose();
}

void CVemoView::onKeyBlue()
{
    if (!currentLayer) {
        say(this, "必须先选定一个图层,才能抠蓝！");
        return;
    }
    Layer& layer = *currentLayer;
    undo::record(*m_doc, QStringLiteral("抠蓝"), [&] { KeyBlue(layer); });
    Recompose();
}

void CVemoView::onExportLayer(bool left)
{
    if (!currentLayer) {
        say(this, "必须先选定一个图层,才能导出！");
        return;
    }
    // Asking for a file that could not be written would only waste the choice.
    if ((left ? currentLayer->leftImage : currentLayer->rightImage).isNull()) {
        say(this, left ? "该图层没有左图，无法导出！" : "该图层没有右图，无法导出！");
        return;
    }
    FileDialogSpec spec;
    spec.defaultSuffix = QStringLiteral("png");
    spec.initialName = currentLayer->name;
    spec.filter = QStringLiteral("png格式|*.png|");
    spec.folderKey = QStringLiteral("export");
    const QString path = prompter().saveFile(nullptr, spec);
    if (path.isEmpty() || !currentLayer)
        return;
    // A path whose suffix maps to no known type is refused before anything is written.
    if (mimeTypeForPath(path).isEmpty()) {
        prompter().message(this, QStringLiteral("不能导出文件：%1,不支持的文件格式！").arg(path));
        return;
    }
    // -1 writes the left picture, 1 the right.
    if (!saveLayerImage(path, left ? -1 : 1, *currentLayer)) {
        prompter().message(this, savingFailed(QString::fromUtf8(fileText::kSaveError), path));
        return;
    }
    announceWritten(path);
}

static void reportExport(QWidget* owner, const exports::Result& result, const QString& path)
{
    // An ok result announces the file; the save-error text gets the path added; any other message
    // is shown as is; an empty message means the export was stopped, told only in the status
    // notice.
    if (result.ok)
        announceWritten(path);
    else if (result.message == QString::fromUtf8(fileText::kSaveError))
        prompter().message(owner, savingFailed(result.message, path));
    else if (!result.message.isEmpty())
        prompter().message(owner, result.message);
    else
        StatusNotice::instance().announce(QStringLiteral("导出已取消"));
}

static QString askJpegPath()
{
    // Asks for a JPEG name, starting in the folder remembered under the export key; an empty path
    // means the dialog was cancelled.
    FileDialogSpec spec;
    spec.defaultSuffix = QStringLiteral(".jpg");
    spec.filter = QStringLiteral("图形文件(*.jpg)|*.jpg|");
    spec.folderKey = QStringLiteral("export");
    return prompter().saveFile(nullptr, spec);
}

void CVemoView::onExportAnaglyph()
{
    const QString path = askJpegPath();
    if (path.isEmpty())
        return;
    // The export renders on a worker from a copy, whatever happens to the
    // project meanwhile; the file shows what the red-cyan view shows.
    const std::shared_ptr<const CVemoDoc> project(snapshotForRendering(*m_doc));
    const AnaglyphMethod method = anaglyph::preferredMethod();
    // runWithProgress runs the lambda with a progress dialog and hands it a step; stepsOf and
    // stopOf turn that step into the progress and stop arguments the export takes.
    const exports::Result result = exports::runWithProgress(this, QStringLiteral("正在导出红蓝图……"),
        [project, path, method](const exports::Step& step) {
            return exports::exportAnaglyph(*project, path, exports::stepsOf(step), method, exports::stopOf(step));
        });
    reportExport(this, result, path);
}

void CVemoView::onExportPair()
{
    // Same flow as the red-cyan export, but without a method.
    const QString path = askJpegPath();
    if (path.isEmpty())
        return;
    const std::shared_ptr<const CVemoDoc> project(snapshotForRendering(*m_doc));
    const exports::Result result = exports::runWithProgress(this, QStringLiteral("正在导出对图……"),
        [project, path](const exports::Step& step) {
            return exports::exportPair(*project, path, exports::stepsOf(step), exports::stopOf(step));
        });
    reportExport(this, result, path);
}
