#include "view/importservice.h"

#include "app/prompter.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "view/vemoview.h"

namespace importing {

namespace {

// The image and PSD importers are not part of this build yet; these four
// calls are where they plug in. Each tells the user once per command.
struct Importers {
    QWidget* owner;
    bool told = false;

    void tell()
    {
        if (!told)
            showNotYetAvailable(owner, QStringLiteral("导入图像"));
        told = true;
    }
    // A new top-level layer from a photograph, or null.
    Layer* importImage(CVemoDoc&, const QString&)
    {
        tell();
        return nullptr;
    }
    void importPsd(CVemoDoc&, const QString&) { tell(); }
    bool attachRightImage(const QString&, Layer&)
    {
        tell();
        return false;
    }
    // False when the sizes differ (the layer keeps its images).
    bool replaceImage(const QString&, bool, Layer&)
    {
        tell();
        return false;
    }
    bool available() const { return false; }
};

void loadTemplateInto(CVemoDoc& doc, const QString& path, QWidget* owner)
{
    const LoadResult result = loadTemplate(doc, path);
    if (!result.message.isEmpty())
        prompter().message(owner, result.message);
}

bool isPhoto(const QString& ending)
{
    return ending == QLatin1String(".jpg") || ending == QLatin1String(".png") || ending == QLatin1String(".bmp");
}

const char* const kImportTitle = "导入提示";
const char* const kSizeMismatch = "照片大小不一致,不能导入！";

} // namespace

void refresh(CVemoView* view)
{
    if (!view)
        return;
    if (view->LayoutCanvas(true))
        view->Recompose();
    Q_EMIT view->viewActivated(view);
}

void importCommand(CVemoDoc& doc, CVemoView* firstView)
{
    FileDialogSpec spec;
    spec.filter = QStringLiteral("图形文件(*.vmt;*.psd;*.bmp;*.jpg;*.png)|*.vmt;*.psd;*.jpg;*.png;*.bmp|");
    spec.multiple = true;
    const QStringList paths = prompter().openFiles(firstView, spec);
    if (paths.isEmpty())
        return;
    Importers importers{firstView};
    Layer* firstImage = nullptr;
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const QString ending = pathEnding(path);
        if (ending == QLatin1String(".vmt")) {
            loadTemplateInto(doc, path, firstView);
        } else if (ending == QLatin1String(".psd")) {
            importers.importPsd(doc, path);
        } else {
            Layer* layer = importers.importImage(doc, path);
            if (i == 0)
                firstImage = layer;
        }
        // Two photos may be one stereo pair: the second becomes the first's
        // right image, or a layer of its own. A template or PSD file in
        // second place is imported as what it is, without the question.
        if (i == 0 && paths.size() == 2 && firstImage && isPhoto(pathEnding(paths[1]))) {
            const QString question = QStringLiteral("是否需要把") + QStringLiteral("  \"") + paths[1]
                                     + QStringLiteral("\" ") + QStringLiteral("做为") + QStringLiteral(" \"")
                                     + paths[0] + QStringLiteral("\" ") + QStringLiteral("的右图导入！");
            if (prompter().askYesNo(firstView, question, QString::fromUtf8(kImportTitle))) {
                if (!importers.attachRightImage(paths[1], *firstImage))
                    prompter().message(firstView, QString::fromUtf8(kSizeMismatch), QString::fromUtf8(kImportTitle));
                break;
            }
        }
    }
    refresh(firstView);
}

void importRight(CVemoView& view)
{
    if (!view.currentLayer) {
        prompter().message(&view, QStringLiteral("没有选定操作图层!"));
        return;
    }
    FileDialogSpec spec;
    spec.filter = QStringLiteral("图形文件(*.bmp;*.jpg;*.png)|*.jpg;*.png;*.bmp|");
    const QStringList paths = prompter().openFiles(&view, spec);
    if (paths.isEmpty())
        return;
    Importers importers{&view};
    if (importers.attachRightImage(paths.first(), *view.currentLayer))
        view.document()->changed = 1;
    else if (importers.available())
        prompter().message(&view, QString::fromUtf8(kSizeMismatch), QString::fromUtf8(kImportTitle));
}

void replaceImage(CVemoView& view, bool left)
{
    if (!view.currentLayer) {
        prompter().message(&view, left ? QStringLiteral("必须先选定一个图层,才能替换左图！")
                                       : QStringLiteral("必须先选定一个图层,才能替换右图！"));
        return;
    }
    FileDialogSpec spec;
    spec.defaultSuffix = QStringLiteral("png");
    spec.filter = left ? QStringLiteral("图形文件（*.bmp;*.jpg;*.png)|*.jpg;*.png;*.bmp|所有文件(*.*)|*.*|")
                       : QStringLiteral("图形文件(*.bmp;*.jpg;*.png)|*.jpg;*.png;*.bmp|所有文件(*.*)|*.*|");
    const QStringList paths = prompter().openFiles(&view, spec);
    if (paths.isEmpty())
        return;
    Importers importers{&view};
    if (!importers.available()) {
        importers.tell();
        return;
    }
    if (!importers.replaceImage(paths.first(), left, *view.currentLayer))
        prompter().message(&view, QStringLiteral("图形宽高不相等，不能替换！"));
    view.showLeft = left ? 1 : 0;
    view.Recompose();
}

void dropOnView(CVemoView& view, const QStringList& paths)
{
    view.activateWindow();
    view.setFocus();
    CVemoDoc& doc = *view.document();
    Importers importers{&view};
    for (const QString& path : paths) {
        const QString ending = pathEnding(path);
        if (isPhoto(ending)) {
            if (!importers.importImage(doc, path)) {
                if (importers.available())
                    prompter().message(&view, QStringLiteral("\"%1\"导入文件失败！").arg(path));
                break;
            }
        } else if (ending == QLatin1String(".vmt")) {
            loadTemplateInto(doc, path, &view);
        } else if (ending == QLatin1String(".psd")) {
            importers.importPsd(doc, path);
        }
    }
    refresh(&view);
}

} // namespace importing
