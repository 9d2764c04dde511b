#include "panels/resourcetree.h"

#include <QResizeEvent>
#include <QUndoStack>

#include <algorithm>

#include "ui/prompter.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "panels/budgetmarks.h"
#include "panels/mytree.h"
#include "panels/panelvalues.h"
#include "panels/raster.h"
#include "panels/setvalue.h"
#include "view/vemoview.h"
#include "view/viewgeometry.h"

namespace {

constexpr int kTreeLeft = 1;
constexpr int kTreeTop = 10;
constexpr int kChildWidth = 183;
constexpr int kMinTreeHeight = 60;
// The wheel's own lower limit; the scale field cannot go below it either.
constexpr int kMinScale = 10;

} // namespace

CResourceTree::CResourceTree(QWidget* parent)
    : QWidget(parent), m_tree(new CMyTree(this)), m_valuePanel(new CSetValue(this)),
      m_gratingPanel(new CRaster(this))
{
    setObjectName(QStringLiteral("resourceTree"));
    m_tree->setGeometry(kTreeLeft, 1, 184, 199);
    m_tree->show();
    m_valuePanel->hide();
    m_gratingPanel->show();
    // Without a project there is nothing the grating values could change.
    m_gratingPanel->setEnabled(false);

    connect(m_tree, &CMyTree::treeSelect, this, &CResourceTree::OnTreeSelect);
    connect(m_valuePanel, &CSetValue::panelChanged, this, &CResourceTree::OnPanelChanged);
    connect(m_gratingPanel, &CRaster::panelChanged, this, &CResourceTree::OnPanelChanged);

    setFixedWidth(kWidth);
    setMinimumHeight(panelHeight() + kTreeTop + kMinTreeHeight + 1);
    layoutChildren();
}

CResourceTree::~CResourceTree()
{
    // Taking the focus away from a panel commits it; once this destructor
    // has run, nothing of that may arrive here.
    m_tree->disconnect(this);
    m_valuePanel->disconnect(this);
    m_gratingPanel->disconnect(this);
}

QSize CResourceTree::sizeHint() const
{
    return QSize(kWidth, 600);
}

int CResourceTree::panelHeight() const
{
    return std::max(m_valuePanel->sizeHint().height(), m_gratingPanel->sizeHint().height());
}

void CResourceTree::layoutChildren()
{
    const int h = height();
    const int p = panelHeight();
    m_tree->setGeometry(kTreeLeft, kTreeTop, kChildWidth, std::max(0, h - p - 11));
    m_valuePanel->setGeometry(kTreeLeft, h - p, kChildWidth, p);
    m_gratingPanel->setGeometry(kTreeLeft, h - p, kChildWidth, p);
}

void CResourceTree::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

// ---------------------------------------------------------------------------
// Panels

void CResourceTree::showValuePanel(bool show)
{
    m_valuePanel->setVisible(show);
    m_gratingPanel->setVisible(!show);
}

void CResourceTree::fillGratingPanel(bool takeProjectUnit)
{
    CVemoView* view = m_shownView;
    if (!view)
        return;
    const CVemoDoc* doc = view->document();
    if (takeProjectUnit)
        m_gratingPanel->unit = doc->unit;
    const float f = panelvalues::unitFactor(m_gratingPanel->unit);
    m_gratingPanel->lpi = doc->lpi;
    m_gratingPanel->width = doc->canvasWidth * f;
    m_gratingPanel->height = doc->canvasHeight * f;
    m_gratingPanel->scale = viewgeo::zoomPercent(view->zoom);
    m_gratingPanel->showValues();
}

void CResourceTree::fillValuePanel(const Layer* layer)
{
    const float f = panelvalues::unitFactor(m_gratingPanel->unit);
    m_valuePanel->depth = layer->depth;
    m_valuePanel->x = layer->x * f;
    m_valuePanel->y = layer->y * f;
    m_valuePanel->width = layer->width * f;
    m_valuePanel->height = layer->height * f;
    m_valuePanel->hasDepthMap = !layer->depthMap.isNull();
    m_valuePanel->nearDepth = layer->depthMap.near;
    m_valuePanel->farDepth = layer->depthMap.far;
    m_valuePanel->unit = m_gratingPanel->unit;
    m_valuePanel->showValues();
    if (m_shownView)
        budgetmarks::showInPanel(m_valuePanel, *m_shownView->document(), layer);
}

void CResourceTree::clearValuePanel()
{
    m_valuePanel->depth = 0;
    m_valuePanel->x = m_valuePanel->y = 0;
    m_valuePanel->width = m_valuePanel->height = 0;
    m_valuePanel->hasDepthMap = false;
    m_valuePanel->showValues();
}

// ---------------------------------------------------------------------------
// The views' notifications

void CResourceTree::viewDestroyed(CVemoView* view)
{
    if (!view || view != m_shownView)
        return;
    // Forgotten first: hiding a panel that has the focus commits it, and
    // that must not reach a view in the middle of its destruction.
    m_shownView = nullptr;
    m_shownLayer = nullptr;
    showValuePanel(false);
    m_tree->clearTree();
    m_gratingPanel->lpi = 0;
    m_gratingPanel->width = 0;
    m_gratingPanel->height = 0;
    m_gratingPanel->scale = 100;
    m_gratingPanel->showValues();
    m_gratingPanel->setEnabled(false);
}

void CResourceTree::viewActivated(CVemoView* view)
{
    if (!view)
        return;
    // The layer shown so far may belong to another project; its values must
    // not be applied to this one.
    m_shownLayer = nullptr;
    showValuePanel(false);
    disconnect(m_docConnection);
    m_docConnection = connect(view->document(), &CVemoDoc::documentChanged, this, &CResourceTree::documentRestored);
    // A drag, a command or an undo may move a layer over the budget or off it.
    disconnect(m_historyConnection);
    m_historyConnection = connect(view->document()->undoStack(), &QUndoStack::indexChanged, this, [this] {
        if (m_shownView)
            budgetmarks::markTree(m_tree, *m_shownView->document());
    });
    m_shownView = view;
    m_gratingPanel->setEnabled(true);
    m_tree->BuildTree(view);
    budgetmarks::markTree(m_tree, *view->document());
    fillGratingPanel(true);
    showViewSelection();
}

void CResourceTree::showViewSelection()
{
    // Tree, panel and view name the same layer: the view's selection, or
    // none at all.
    CVemoView* view = m_shownView;
    Layer* layer = view ? view->currentLayer : nullptr;
    if (layer && m_tree->itemOf(layer)) {
        m_shownLayer = layer;
        showValuePanel(true);
        fillValuePanel(layer);
        m_tree->SelectLayerItem(layer);
        return;
    }
    m_shownLayer = nullptr;
    showValuePanel(false);
    clearTreeHighlight();
}

void CResourceTree::clearTreeHighlight()
{
    m_tree->setCurrentItem(nullptr);
    m_tree->clearSelection();
}

void CResourceTree::documentRestored()
{
    // The view dropped a selection that left the tree before this runs.
    CVemoView* view = m_shownView;
    if (!view)
        return;
    m_tree->BuildTree(view);
    budgetmarks::markTree(m_tree, *view->document());
    fillGratingPanel(true);
    showViewSelection();
}

void CResourceTree::layerRemoving(Layer* layer)
{
    m_tree->RemoveLayerItem(layer);
    clearValuePanel();
    m_shownLayer = nullptr;
    // Removing the item moved the tree's highlight to a neighbour the view
    // and the panel know nothing of.
    showValuePanel(false);
    fillGratingPanel(false);
    clearTreeHighlight();
}

void CResourceTree::layerSelected(Layer* layer)
{
    if (!m_shownView)
        return;
    if (!layer) {
        m_shownLayer = nullptr;
        showValuePanel(false);
        fillGratingPanel(false);
        clearTreeHighlight();
        return;
    }
    m_shownLayer = layer;
    showValuePanel(true);
    fillValuePanel(layer);
    m_tree->SelectLayerItem(layer);
}

void CResourceTree::showProjectName()
{
    QTreeWidgetItem* root = m_tree->projectItem();
    if (m_shownView && root && root->text(0) != m_shownView->document()->projectName)
        root->setText(0, m_shownView->document()->projectName);
}

void CResourceTree::zoomChanged(int percent)
{
    if (!m_shownView)
        return;
    // The wheel may turn over a window that is not the one shown here; the
    // panel shows the zoom of its own project window.
    Q_UNUSED(percent);
    m_gratingPanel->scale = viewgeo::zoomPercent(m_shownView->zoom);
    m_gratingPanel->showValues();
}

// ---------------------------------------------------------------------------
// Tree selections and panel edits

void CResourceTree::OnTreeSelect(Layer* layer, int project)
{
    CVemoView* view = m_shownView;
    if (!view)
        return;
    if (project) {
        showValuePanel(false);
        fillGratingPanel(false);
        m_shownLayer = nullptr;
        view->setCurrentLayer(nullptr);
        return;
    }
    if (!layer)
        return;
    showValuePanel(true);
    m_shownLayer = layer;
    fillValuePanel(layer);
    view->setCurrentLayer(layer);
}

void CResourceTree::OnPanelChanged(int which, int field)
{
    QPointer<CVemoView> view = m_shownView;
    if (!view)
        return;
    static const char* const kStepNames[] = {"修改光栅设置", "修改图层数值", "修改单位"};
    undo::Recorder step(*view->document(), QString::fromUtf8(kStepNames[qBound(0, which, 2)]));
    switch (which) {
    case 0: applyGratingValues(view, field); break;
    case 1: applyLayerValues(view); break;
    case 2: applyUnit(view); break;
    default: break;
    }
    step.commit();
    // The question asked on the way may have let the window close.
    if (!view)
        return;
    view->Recompose();
    // A depth over the lenses' budget is taken, and said.
    budgetmarks::markTree(m_tree, *view->document());
    budgetmarks::showInPanel(m_valuePanel, *view->document(), m_shownLayer);
}

void CResourceTree::applyGratingValues(CVemoView* view, int field)
{
    QPointer<CVemoView> guard = view;
    CVemoDoc* doc = view->document();
    showValuePanel(false);
    const float f = panelvalues::unitFactor(m_gratingPanel->unit);
    const float w = m_gratingPanel->width / f;
    const float h = m_gratingPanel->height / f;
    m_gratingPanel->showValues();
    if (field == 1 || field == 2) {
        view->quietFocus = 1;
        const bool follow = prompter().askYesNo(this, QStringLiteral("项目内容是否关联缩放？"), QStringLiteral("提示"));
        if (!guard)
            return;
        view->quietFocus = 0;
        if (guard != m_shownView)
            return;
        if (follow && w != 0 && h != 0)
            view->ScaleAllLayers(doc->canvasWidth / w, doc->canvasHeight / h);
    }
    // Pitch and canvas are saved with the project; a change must not be
    // lost by closing it unasked.
    if (doc->canvasWidth != w || doc->canvasHeight != h || doc->lpi != m_gratingPanel->lpi)
        doc->changed = 1;
    doc->canvasWidth = w;
    doc->canvasHeight = h;
    doc->lpi = m_gratingPanel->lpi;
    if (m_gratingPanel->scale < kMinScale) {
        m_gratingPanel->scale = kMinScale;
        m_gratingPanel->showValues();
    }
    view->zoom = float(m_gratingPanel->scale) / 100.0f;
    view->LayoutCanvas(true);
}

void CResourceTree::applyLayerValues(CVemoView* view)
{
    Layer* layer = m_shownLayer;
    if (!layer)
        return;
    showValuePanel(true);
    const viewgeo::RectF old = viewgeo::rectOf(*layer);
    const float f = panelvalues::unitFactor(m_gratingPanel->unit);
    layer->depth = m_valuePanel->depth;
    layer->x = m_valuePanel->x / f;
    layer->y = m_valuePanel->y / f;
    layer->width = m_valuePanel->width / f;
    layer->height = m_valuePanel->height / f;
    if (!layer->depthMap.isNull() && m_valuePanel->hasDepthMap) {
        layer->depthMap.near = m_valuePanel->nearDepth;
        layer->depthMap.far = m_valuePanel->farDepth;
    }
    view->ScaleSubLayers(layer, old);
}

void CResourceTree::applyUnit(CVemoView* view)
{
    CVemoDoc* doc = view->document();
    if (doc->unit != m_gratingPanel->unit)
        doc->changed = 1;
    doc->unit = m_gratingPanel->unit;
    const float f = panelvalues::unitFactor(doc->unit);
    m_gratingPanel->width = doc->canvasWidth * f;
    m_gratingPanel->height = doc->canvasHeight * f;
}
