/*
 * Multiplies every layer depth by the factor the depth budget calls for, as one undoable step. It
 * then recomposes the view and shows the new budget in the status bar.
 */
#include "view/depthfitcommand.h"

#include "ui/prompter.h"
#include "ui/statusnotice.h"
#include "lenticular/depthbudget.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "view/vemoview.h"

namespace depthfit {

bool fitDepthToLens(CVemoView& view)
{
    CVemoDoc& doc = *view.document();
    const lenticular::DepthBudget budget = lenticular::depthBudget(doc);
    const double factor = lenticular::fitFactor(budget);
    // The test is written as not-greater-than-zero so that a NaN factor is refused too.
    if (!(factor > 0)) {
        prompter().message(&view, QStringLiteral("没有图层有深度（深度都是 0），无需适应光栅。"));
        return false;
    }
    undo::record(doc, QStringLiteral("适应光栅深度"), [&] { lenticular::scaleDepths(doc, factor); });
    doc.notifyChanged();
    view.Recompose();
    const lenticular::DepthBudget after = lenticular::depthBudget(doc);
    StatusNotice::instance().announce(budgetLine(after) + QStringLiteral("，深度已乘以 %1").arg(factor, 0, 'f', 3));
    return true;
}

} // namespace depthfit
