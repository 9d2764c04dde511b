#pragma once
// The layer bar: the layer tree above, the layer value panel or the
// grating panel below. It follows the views' notifications, the tree's
// selections and the panels' edits, keeps track of the project window and
// the layer it shows, and applies the panels' values to them.

#include <QPointer>
#include <QWidget>

#include "model/layer.h"

class CMyTree;
class CRaster;
class CSetValue;
class CVemoView;

class CResourceTree : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 189;

    explicit CResourceTree(QWidget* parent = nullptr);
    ~CResourceTree() override;

    CMyTree* tree() const { return m_tree; }
    CSetValue* valuePanel() const { return m_valuePanel; }
    CRaster* gratingPanel() const { return m_gratingPanel; }

    CVemoView* shownView() const { return m_shownView; }
    Layer* shownLayer() const { return m_shownLayer; }

    // The views' notifications (codes 0, 1, 2, 4 and 6).
    void viewDestroyed(CVemoView* view);
    void viewActivated(CVemoView* view);
    void layerRemoving(Layer* layer);
    void layerSelected(Layer* layer);
    void zoomChanged(int percent);

    // The tree's root shows the project's name as it is now.
    void showProjectName();

    // A selection made in the tree with the mouse.
    void OnTreeSelect(Layer* layer, int project);
    // A panel committed its values: (0, field) grating values, (1, 0)
    // layer values, (2, 0) unit.
    void OnPanelChanged(int which, int field);

    // Places the tree and the panels for the bar's height.
    void layoutChildren();
    // The height both panels get.
    int panelHeight() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showValuePanel(bool show);
    void showViewSelection();
    void clearTreeHighlight();
    void documentRestored();
    void fillGratingPanel(bool takeProjectUnit);
    void fillValuePanel(const Layer* layer);
    void clearValuePanel();
    void applyGratingValues(CVemoView* view, int field);
    void applyLayerValues(CVemoView* view);
    void applyUnit(CVemoView* view);

    CMyTree* m_tree;
    CSetValue* m_valuePanel;
    CRaster* m_gratingPanel;
    QPointer<CVemoView> m_shownView;
    Layer* m_shownLayer = nullptr;
    QMetaObject::Connection m_docConnection;
    QMetaObject::Connection m_historyConnection;   // every step may change the depth budget
};
