#include "view/importservice.h"

#include "ui/prompter.h"
#include "model/imageimport.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "view/vemoview.h"

namespace importing {

namespace {

// The importers' questions and messages, asked through the prompter.
ImportQuestions questionsFor(QWidget* owner)
{
    ImportQuestions q;
    q.split = [owner](const QString& question) {
        return prompter().askYesNo(owner, question, QString::fromUtf8(importText::kSplitTitle));
    };
    q.pair = [owner](const QString& first, const QString& second) {
        return prompter().askYesNo(owner, pairQuestionText(first, second), QString::fromUtf8(importText::kPairTitle));
    };
    q.inform = [owner](const QString& text, const QString& title) { prompter().message(owner, text, title); };
    return q;
}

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
    spec.filter = QStringLiteral("图形文件(*.vmt;*.psd;*.bmp;*.jpg;*.png;*.mpo)|*.vmt;*.psd;*.jpg;*.png;*.bmp;*.mpo|");
    spec.multiple = true;
    const QStringList paths = prompter().openFiles(firstView, spec);
    if (paths.isEmpty())
        return;
    const bool wasEmpty = doc.firstLayer == nullptr;
    undo::record(doc, QStringLiteral("导入图形"), [&] { importFiles(doc, paths, questionsFor(firstView)); });
    // The first picture sets the canvas to its own size, which may be small.
    if (wasEmpty && firstView)
        firstView->fitIfSmall();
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
    Layer& layer = *view.currentLayer;
    if (!undo::record(*view.document(), QStringLiteral("导入右图"), [&] { return attachRightImage(paths.first(), layer); }))
        prompter().message(&view, QString::fromUtf8(importText::kSizeMismatch), QString::fromUtf8(importText::kPairTitle));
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
    QString message;
    Layer& layer = *view.currentLayer;
    const QString text = left ? QStringLiteral("替换左图") : QStringLiteral("替换右图");
    if (!undo::record(*view.document(), text, [&] { return ::replaceImage(paths.first(), left ? -1 : 1, layer, &message); }))
        prompter().message(&view, message);
    view.showLeft = left ? 1 : 0;
    view.Recompose();
}

void dropOnView(CVemoView& view, const QStringList& paths)
{
    view.activateWindow();
    view.setFocus();
    CVemoDoc& doc = *view.document();
    const bool wasEmpty = doc.firstLayer == nullptr;
    undo::record(doc, QStringLiteral("导入图形"), [&] { importDropped(doc, paths, questionsFor(&view)); });
    if (wasEmpty)
        view.fitIfSmall();
    refresh(&view);
}

} // namespace importing
