#pragma once
// The layer tree of the layer bar: the project as the root item, its
// top-level layers under it and their sub-layers under them, with check
// boxes for the layers' visibility, editable names and reordering by
// dragging an item onto a sibling or onto its parent.

#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>

#include "model/layer.h"

class CVemoView;
class QLabel;

class CMyTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kIndent = 5;
    // A tree control raises an indent below its minimum to the minimum.
    static constexpr int kMinimumIndent = 19;
    static const QColor kBackground;   // RGB(128, 128, 255)

    explicit CMyTree(QWidget* parent = nullptr);
    ~CMyTree() override;

    // Shows the project of the view, every list expanded, no layer selected.
    void BuildTree(CVemoView* view);
    // Appends an item for every layer of the sibling list starting at
    // `first` under `parent`, with their sub-layers below them.
    void InsertLayerItems(QTreeWidgetItem* parent, Layer* first);
    // Selects the item of the layer: among the top-level items, or among
    // the children of the item named like the layer's owner name.
    void SelectLayerItem(const Layer* layer);
    // Removes the item of the layer; a top-level layer that still has
    // sub-layers keeps its item.
    void RemoveLayerItem(const Layer* layer);
    // Removes every item and forgets the view.
    void clearTree();

    CVemoView* shownView() const { return view; }
    QTreeWidgetItem* projectItem() const { return topLevelItem(0); }
    // The item that holds the layer, wherever it is; null when none does.
    QTreeWidgetItem* itemOf(const Layer* layer) const;
    static Layer* layerOf(const QTreeWidgetItem* item);
    bool isDragging() const { return !dragImage.isNull(); }
    // Where the item's check box lies in viewport coordinates.
    QRect checkBoxRect(const QTreeWidgetItem* item) const;

Q_SIGNALS:
    // A selection made with the mouse: the layer, or null and project 1
    // for the project item.
    void treeSelect(Layer* layer, int project);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Lines between the items, no expand buttons.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    class Delegate;

    void onCurrentItemChanged(QTreeWidgetItem* current);
    void onItemChanged(QTreeWidgetItem* item);
    bool onCheckBox(QTreeWidgetItem* item, const QPoint& pos) const;
    void beginDrag(QTreeWidgetItem* item, const QPoint& pos);
    void endDrag(const QPoint& pos);
    void dropOn(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    void stopDragImage();

    QPixmap dragImage;                 // non-null exactly while a drag is in progress
    QTreeWidgetItem* dragItem = nullptr;
    QPointer<CVemoView> view;

    Delegate* m_delegate;
    QLabel* m_dragLabel = nullptr;     // shows dragImage under the cursor
    QTreeWidgetItem* m_pressItem = nullptr;
    QPoint m_pressPos;
    bool m_byMouse = false;            // a selection change now comes from a mouse press
    bool m_building = false;
    bool m_swallowRelease = false;     // the press was a check-box click
};
