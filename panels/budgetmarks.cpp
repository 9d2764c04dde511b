/*
 * Shows the depth budget worked out from the document on the layer tree and in the value panel.
 * markTree takes the budget once for the whole project and updates each layer's tree item from its
 * warning text. showInPanel takes the budget again for a single layer.
 */
#include "panels/budgetmarks.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidgetItem>

#include "lenticular/depthbudget.h"
#include "model/vemodoc.h"
#include "panels/mytree.h"
#include "panels/setvalue.h"
#include "view/vemoview.h"

namespace budgetmarks {

namespace {
// The tree's own text colour; the mark's colour stands out against its blue.
const QColor kOverColour(170, 0, 0);
} // namespace

void markTree(CMyTree* tree, const CVemoDoc& doc)
{
    const lenticular::DepthBudget budget = lenticular::depthBudget(doc);
    const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    doc.forEachLayer([&](const Layer* layer) {
        QTreeWidgetItem* item = tree->itemOf(layer);
        if (!item)
            return;
        // A layer with no budget entry gets an empty reason, which clears any earlier mark on its
        // item.
        const lenticular::LayerBudget* b = budget.of(layer);
        const QString why = b ? lenticular::layerWarning(*b) : QString();
        // Only what changes is set: every change is an itemChanged to the tree.
        if (why == item->toolTip(0))
            return;
        item->setToolTip(0, why);
        item->setIcon(0, why.isEmpty() ? QIcon() : warning);
        item->setData(0, Qt::ForegroundRole, why.isEmpty() ? QVariant() : QVariant(kOverColour));
    });
}

void showInPanel(CSetValue* panel, const CVemoDoc& doc, const Layer* layer)
{
    const lenticular::DepthBudget budget = lenticular::depthBudget(doc);
    const lenticular::LayerBudget* b = layer ? budget.of(layer) : nullptr;
    // Without a layer or its budget entry, both texts are emptied so that an earlier layer's
    // figure does not linger.
    if (!b) {
        panel->setBudget(QString(), QString());
        return;
    }
    panel->setBudget(lenticular::stepText(*b), lenticular::layerWarning(*b));
}

} // namespace budgetmarks
