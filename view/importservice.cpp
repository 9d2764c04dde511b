/*
 * Each command asks for files through the prompter and runs the import through undo::record under
 * its menu name. Afterwards the view is brought up to date. importCommand and dropOnView first
 * take a snapshot of the top-level layers and whether the project was empty; after the import,
 * showImported compares the list with that snapshot to select and announce what is new, and
 * refresh lays out and recomposes. importRight and replaceImage act on the view's current layer
 * instead, and they report the importer's message.
 */
#include "view/importservice.h"

#include <QSet>

#include "ui/prompter.h"
#include "ui/statusnotice.h"
#include "model/filekinds.h"
#include "model/imageimport.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "view/vemoview.h"

namespace importing {

namespace {

// The importers' questions and messages, asked through the prompter.
ImportQuestions questionsFor(QWidget* owner)
{
    // split and pair pass back the user's yes/no answer, and inform only shows its text; each
    // question is parented to owner, which is captured by value.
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

// Only the top-level list is walked, so a new sub-layer does not count as a new layer in
// showImported.
QSet<Layer*> topLayers(const CVemoDoc& doc)
{
    QSet<Layer*> layers;
    for (Layer* l = doc.firstLayer; l; l = l->next)
        layers.insert(l);
    return layers;
}

// An import that looks like nothing happened is worse than none: the new
// layer is selected (its frame shows) and the status bar says where in the
// drawing order it went, since a picture at the back may be hidden.
void showImported(CVemoView* view, const QSet<Layer*>& before)
{
    if (!view)
        return;
    const CVemoDoc& doc = *view->document();
    // newest is the first new layer in list order, which is the one nearest the back; count
    // includes every new one. For example, with A and B before and A, N1, B, N2 after, N1 is
    // selected and count is 2.
    Layer* newest = nullptr;
    int count = 0;
    for (Layer* l = doc.firstLayer; l; l = l->next)
        if (!before.contains(l)) {
            if (!newest)
                newest = l;
            ++count;
        }
    if (!newest)
        return;
    view->currentLayer = newest;
    // The head of the list (no prev) is the back and the tail (no next) is the front, which is the
    // order importedText expects its flags in.
    StatusNotice::instance().announce(importedText(newest->name, count, !newest->prev, !newest->next));
}

} // namespace

// A single layer is both at the back and at the front and gets the bare text. A layer only at the
// back gets the hint on bringing it forward, a layer only at the front gets its place, and a layer
// in the middle gets no place.
QString importedText(const QString& name, int count, bool atBack, bool atFront)
{
    const QString what = count > 1 ? QStringLiteral("已导入 %1 个图层，选中“%2”").arg(count).arg(name)
                                   : QStringLiteral("已导入“%1”").arg(name);
    if (atBack && atFront)
        return what;
    if (atBack)
        return what + QStringLiteral("：位于最底层（图层列表最上方），可能被其他图层遮住；"
                                     "用 编辑→置于顶层 (Ctrl+Shift+]) 移到最前");
    if (atFront)
        return what + QStringLiteral("：位于最顶层");
    return what;
}

void refresh(CVemoView* view)
{
    if (!view)
        return;
    // Recompose runs only when LayoutCanvas reports true. The signal is emitted either way.
    if (view->LayoutCanvas(true))
        view->Recompose();
    Q_EMIT view->viewActivated(view);
}

void importCommand(CVemoDoc& doc, CVemoView* firstView)
{
    FileDialogSpec spec;
    spec.filter = importFilter();
    spec.folderKey = QStringLiteral("import");
    spec.multiple = true;
    const QStringList paths = prompter().openFiles(firstView, spec);
    if (paths.isEmpty())
        return;
    // Read before the import, since afterwards the project is no longer empty.
    const bool wasEmpty = doc.firstLayer == nullptr;
    // The snapshot must come before the import, or the new layers would already be in it.
    const QSet<Layer*> before = topLayers(doc);
    undo::record(doc, QStringLiteral("导入图形"), [&] { importFiles(doc, paths, questionsFor(firstView)); });
    // The first picture sets the canvas to its own size, which may be small.
    if (wasEmpty && firstView)
        firstView->fitIfSmall();
    showImported(firstView, before);
    refresh(firstView);
}

void importRight(CVemoView& view)
{
    if (!view.currentLayer) {
        prompter().message(&view, QStringLiteral("没有选定操作图层!"));
        return;
    }
    FileDialogSpec spec;
    // Only picture patterns are offered, with no all-files entry as replaceImage has; without
    // multiple, one file is expected.
    spec.filter = QStringLiteral("图形文件(%1)|%1|").arg(picturePatterns());
    spec.folderKey = QStringLiteral("import");
    const QStringList paths = prompter().openFiles(&view, spec);
    if (paths.isEmpty())
        return;
    Layer& layer = *view.currentLayer;
    QString message;
    // The recorded lambda's bool decides which message is shown. False shows the importer's
    // refusal under the pair title. True with a non-empty message is only informational.
    if (!undo::record(*view.document(), QStringLiteral("导入右图"),
                      [&] { return attachRightImage(paths.first(), layer, &message); }))
        prompter().message(&view, message, QString::fromUtf8(importText::kPairTitle));
    else if (!message.isEmpty())
        prompter().message(&view, message);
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
    spec.filter = QStringLiteral("图形文件(%1)|%1|所有文件(*.*)|*.*|").arg(picturePatterns());
    spec.folderKey = QStringLiteral("import");
    const QStringList paths = prompter().openFiles(&view, spec);
    if (paths.isEmpty())
        return;
    QString message;
    Layer& layer = *view.currentLayer;
    const QString text = left ? QStringLiteral("替换左图") : QStringLiteral("替换右图");
    // -1 selects the left picture and 1 the right, matching the which convention of the keying
    // functions.
    undo::record(*view.document(), text, [&] { return ::replaceImage(paths.first(), left ? -1 : 1, layer, &message); });
    // A refusal says why; a picture that came in says so only when its
    // colour profile could not be used.
    if (!message.isEmpty())
        prompter().message(&view, message);
    // The view switches to the side just chosen whether or not the picture was replaced.
    view.showLeft = left ? 1 : 0;
    view.Recompose();
}

void dropOnView(CVemoView& view, const QStringList& paths)
{
    // The dropped-on view is activated and focused first, so it is the active view while the
    // importer asks its questions.
    view.activateWindow();
    view.setFocus();
    CVemoDoc& doc = *view.document();
    const bool wasEmpty = doc.firstLayer == nullptr;
    const QSet<Layer*> before = topLayers(doc);
    undo::record(doc, QStringLiteral("导入图形"), [&] { importDropped(doc, paths, questionsFor(&view)); });
    // view is a reference here, so unlike importCommand no null check is needed.
    if (wasEmpty)
        view.fitIfSmall();
    showImported(&view, before);
    refresh(&view);
}

} // namespace importing
