/*
 * Aligns the stereo pair on the view's current layer. It checks the layer, runs stereo::alignPair
 * under a wait cursor, and can derive a new layer depth from the median disparity. It records any
 * change as one undo step and recomposes the view. It then reports the rotation, scale, vertical
 * shift and row residuals in a message.
 */
#include "view/aligncommand.h"

#include <QApplication>
#include <QCursor>

#include <cmath>

#include "ui/prompter.h"
#include "model/layer.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "stereo/pairalign.h"
#include "view/vemoview.h"

namespace aligning {

void alignSelectedPair(CVemoView& view)
{
    const QString title = QString::fromUtf8(kTitle);
    Layer* layer = view.currentLayer;
    // Every refusal is shown in a message titled kTitle and ends the command with nothing changed.
    if (!layer) {
        prompter().message(&view, QString::fromUtf8(kNoLayer), title);
        return;
    }
    const QString refused = stereo::checkPairLayer(layer);
    if (!refused.isEmpty()) {
        prompter().message(&view, refused, title);
        return;
    }
    // The wait cursor is restored right after alignPair and before any message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const stereo::Alignment a = stereo::alignPair(layer->leftImage, layer->rightImage);
    QApplication::restoreOverrideCursor();
    if (!a.ok) {
        prompter().message(&view, a.message, title);
        return;
    }
    CVemoDoc& doc = *view.document();
    const bool setDepth = prompter().askYesNo(&view, QString::fromUtf8(kAskDepth), title);
    const int depth = setDepth ? stereo::depthForDisparity(a.medianDisparityPx, layer->leftImage.width(), layer->width,
                                                          doc.canvasWidth)
                               : layer->depth;
    // The edit is built from the old and new right picture and the old and new depth; undo::record
    // runs apply inside the step.
    const stereo::AlignEdit edit{layer, layer->rightImage, a.right, layer->depth, depth};
    // A pair already on its rows keeps its right picture: a step only when
    // something changes.
    if (a.changed || depth != layer->depth) {
        undo::record(doc, QStringLiteral("对齐立体对"), [&] { edit.apply(); });
        view.Recompose();
    }

    // Rounded first, so that a tiny negative value is not shown as "-0.0".
    auto shown = [](double v, int decimals) {
        const double unit = std::pow(10.0, decimals);
        // E.g. v = −0.004 with 2 decimals rounds to −0, and adding 0.0 turns it into +0, shown as
        // 0.00.
        return QString::number(std::round(v * unit) / unit + 0.0, 'f', decimals);
    };
    const QString rows = QStringLiteral("行差中位数 %1 像素，95% 的匹配点在 %2 像素以内（共 %3 对匹配点）。")
                             .arg(shown(a.residualPx, 2), shown(a.residualP95Px, 2))
                             .arg(a.matches);
    QString report = a.changed ? QStringLiteral("右图已对齐：旋转 %1°，缩放 %2，垂直移动 %3 像素。\n对齐后")
                                     .arg(shown(a.rotationDeg, 2), shown(a.scale, 4), shown(a.verticalPx, 1))
                               : QStringLiteral("左右图已经对齐，右图未作改动。\n");
    report += rows;
    if (setDepth)
        report += QStringLiteral("\n图层深度设为 %1。").arg(depth);
    prompter().message(&view, report, title, Prompter::Icon::Information);
}

} // namespace aligning
