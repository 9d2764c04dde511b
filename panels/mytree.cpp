/*
 * A tree widget that mirrors a project's layer lists. BuildTree makes one root item for the
 * project, and InsertLayerItems hangs an item for each layer below it. Each item stores its Layer
 * pointer under kLayerRole, so layerOf can map items back to layers. Ticking a box or editing a
 * name reaches onItemChanged, which writes the change into the layer, through undo::record when a
 * view is shown; mouse selections leave as treeSelect. The mouse handlers take check-box clicks
 * themselves and turn a left press-and-move into a drag with a translucent image, ended by dropOn
 * reordering the layer and rebuilding the tree. m_building mutes both change slots while items are
 * made or cleared.
 */
#include "panels/mytree.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

#include "model/undo.h"
#include "model/vemodoc.h"
#include "panels/layerorder.h"
#include "view/vemoview.h"

const QColor CMyTree::kBackground = QColor(128, 128, 255);

namespace {
// The item's Layer pointer is kept as a quintptr in column 0 under this role; the project item has
// none.
constexpr int kLayerRole = Qt::UserRole;
constexpr double kDragImageOpacity = 0.6;
} // namespace

// The item delegate, asked where it draws an item's check box so that the
// tree can take clicks on the box itself.
class CMyTree::Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Copies the option and lets the delegate fill it for the index, as painting would. It then
    // asks the widget's style, or the application's when no widget is set, where the check
    // indicator goes. An item without a check box gives an empty rect, which contains no point.
    QRect checkRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator))
            return QRect();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    }
};

CMyTree::CMyTree(QWidget* parent) : QTreeWidget(parent), m_delegate(new Delegate(this))
{
    setObjectName(QStringLiteral("layerTree"));
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setColumnCount(1);
    // With kIndent 5 and kMinimumIndent 19 the indentation becomes 19, the step drawBranches moves
    // by per level.
    setIndentation(std::max(kIndent, kMinimumIndent));
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setFrameShape(QFrame::Box);
    setIconSize(QSize(16, 16));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, kBackground);
    setPalette(pal);

    // The lambda drops the previous-item argument of the signal.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        onCurrentItemChanged(current);
    });
    connect(this, &QTreeWidget::itemChanged, this, &CMyTree::onItemChanged);
}

CMyTree::~CMyTree()
{
    // Deletes the drag label and releases a mouse grab the viewport may still hold from a drag.
    stopDragImage();
}

Layer* CMyTree::layerOf(const QTreeWidgetItem* item)
{
    // Reads back the pointer stored by InsertLayerItems; a null item, or the project item with no
    // such data, gives null.
    return item ? reinterpret_cast<Layer*>(item->data(0, kLayerRole).value<quintptr>()) : nullptr;
}

// ---------------------------------------------------------------------------
// Building and finding items

void CMyTree::BuildTree(CVemoView* v)
{
    // Drag and press pointers are dropped before clear() deletes the items they point at.
    stopDragImage();
    dragItem = nullptr;
    m_pressItem = nullptr;
    // Keeps the setText and setCheckState calls below from reaching onItemChanged, and a new
    // current item from being sent.
    m_building = true;
    clear();
    view = v;
    if (v) {
        CVemoDoc* doc = v->document();
        auto* root = new QTreeWidgetItem(this);
        root->setText(0, doc->projectName);
        root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        root->setCheckState(0, Qt::Checked);
        InsertLayerItems(root, doc->firstLayer);
    }
    m_building = false;
}

void CMyTree::InsertLayerItems(QTreeWidgetItem* parent, Layer* first)
{
    // Saved and restored rather than cleared, so the recursive call for sub-layers leaves the flag
    // set for the outer call that is still building.
    const bool building = m_building;
    m_building = true;
    for (Layer* layer = first; layer; layer = layer->next) {
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, layer->name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setData(0, kLayerRole, QVariant::fromValue(reinterpret_cast<quintptr>(layer)));
        item->setCheckState(0, layer->visible ? Qt::Checked : Qt::Unchecked);
        if (layer->firstChild)
            InsertLayerItems(item, layer->firstChild);
    }
    // Every parent is expanded as its list is filled, so the whole tree shows open.
    parent->setExpanded(true);
    m_building = building;
}

// Null for a top-level item and after the last child, since child() gives null for an index past
// the end.
static QTreeWidgetItem* nextSibling(QTreeWidgetItem* item)
{
    QTreeWidgetItem* parent = item->parent();
    if (!parent)
        return nullptr;
    return parent->child(parent->indexOfChild(item) + 1);
}

// Walks from the first layer item along siblings, stepping down only into an item whose text
// equals the sub-layer's owner name. A layer found nowhere on that path selects nothing.
// setCurrentItem here emits no treeSelect, because m_byMouse is false.
void CMyTree::SelectLayerItem(const Layer* layer)
{
    QTreeWidgetItem* root = projectItem();
    if (!layer || !root)
        return;
    QTreeWidgetItem* item = root->child(0);
    while (item) {
        if (layerOf(item) == layer) {
            setCurrentItem(item);
            return;
        }
        // Only a sub-layer has an owner to look under; a top-level layer
        // must not get lost below a layer whose name happens to be empty.
        if (layer->isSubLayer() && item->text(0) == layer->ownerName)
            item = item->child(0);
        else
            item = nextSibling(item);
    }
}

// Only top-level items and their direct children are searched; the first match is deleted.
void CMyTree::RemoveLayerItem(const Layer* layer)
{
    QTreeWidgetItem* root = projectItem();
    if (!layer || !root)
        return;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* top = root->child(i);
        QTreeWidgetItem* gone = nullptr;
        if (layerOf(top) == layer) {
            if (layer->firstChild)
                return;
            gone = top;
        } else {
            for (int j = 0; j < top->childCount() && !gone; ++j)
                if (layerOf(top->child(j)) == layer)
                    gone = top->child(j);
        }
        if (!gone)
            continue;
        // Deleting an item deletes its children too. A stored press or drag item that is the
        // removed item or lies below it is therefore cleared first, and a drag on it also loses
        // its image and grab.
        for (QTreeWidgetItem* p = m_pressItem; p; p = p->parent())
            if (p == gone)
                m_pressItem = nullptr;
        for (QTreeWidgetItem* p = dragItem; p; p = p->parent())
            if (p == gone) {
                stopDragImage();
                dragItem = nullptr;
            }
        delete gone;
        return;
    }
}

void CMyTree::clearTree()
{
    stopDragImage();
    dragItem = nullptr;
    m_pressItem = nullptr;
    m_building = true;
    clear();
    m_building = false;
    view = nullptr;
}

// Visits every item depth-first, so it finds a layer at any depth. The const_cast is needed
// because the iterator takes a non-const tree.
QTreeWidgetItem* CMyTree::itemOf(const Layer* layer) const
{
    if (!layer)
        return nullptr;
    QTreeWidgetItemIterator it(const_cast<CMyTree*>(this));
    for (; *it; ++it)
        if (layerOf(*it) == layer)
            return *it;
    return nullptr;
}

// Builds the view's default item option on the item's visual rect and asks the delegate, giving
// viewport coordinates that are comparable with mouse positions.
QRect CMyTree::checkBoxRect(const QTreeWidgetItem* item) const
{
    if (!item)
        return QRect();
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return m_delegate->checkRect(option, index);
}

bool CMyTree::onCheckBox(QTreeWidgetItem* item, const QPoint& pos) const
{
    return item && checkBoxRect(item).contains(pos);
}

// ---------------------------------------------------------------------------
// Selection, visibility, names

void CMyTree::onCurrentItemChanged(QTreeWidgetItem* current)
{
    // Only the user's own clicks are news for the bar; selections by the
    // keyboard or by the bar itself are not sent back.
    if (!m_byMouse || m_building || !current)
        return;
    // The project item is reported as (null, 1); an item without a layer sends nothing.
    if (current == projectItem()) {
        Q_EMIT treeSelect(nullptr, 1);
        return;
    }
    if (Layer* layer = layerOf(current))
        Q_EMIT treeSelect(layer, 0);
}

void CMyTree::onItemChanged(QTreeWidgetItem* item)
{
    Layer* layer = layerOf(item);
    if (m_building || !layer)
        return;
    // The layer follows its box however the box was changed (click, space bar).
    const bool checked = item->checkState(0) == Qt::Checked;
    // visible is an int, compared as a bool: visible 1 with the box checked gives false, so no
    // change is recorded.
    const bool visibilityChanged = (layer->visible != 0) != checked;
    const QString text = item->text(0);
    const bool renamed = text != layer->name;
    // itemChanged fires for any data change of the item; when neither box nor name differs from
    // the layer, nothing is recorded.
    if (!visibilityChanged && !renamed)
        return;
    // One lambda holds both changes, so a rename and a visibility change made together form a
    // single undo step.
    auto change = [&] {
        if (visibilityChanged)
            layer->visible = checked ? 1 : 0;
        if (renamed)
            layerorder::renameLayer(*layer, text);
    };
    // Without a view there is no document to record into, so the change is applied directly.
    if (!view) {
        change();
        return;
    }
    // Saved with the project: a step of its history, and closing it asks.
    undo::record(*view->document(), renamed ? QStringLiteral("重命名图层") : QStringLiteral("显示或隐藏图层"), change);
    // Only visibility alters the composed picture; a rename needs no Recompose.
    if (visibilityChanged)
        view->Recompose();
}

void CMyTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // Dotted lines as a tree control draws them: an elbow into every item
    // below the root, and a line down past it while siblings follow, for
    // the item itself and for each of its ancestors.
    const int indent = indentation();
    painter->save();
    painter->setPen(QPen(QColor(48, 48, 96), 1, Qt::DotLine));
    // slot is the left edge of the rightmost indent column in the rect. With indent 19 and
    // rect.right() 37, slot is 19 and midX 28 for the item's own elbow; the next ancestor gets
    // slot 0 and midX 9.
    int slot = rect.right() + 1 - indent;
    const int midY = rect.top() + rect.height() / 2;
    bool own = true;
    // Stops at a top-level item, so the project item gets no lines, or when the columns run past
    // the rect's left edge.
    for (QModelIndex i = index; i.parent().isValid() && slot >= rect.left(); i = i.parent(), slot -= indent) {
        const int midX = slot + indent / 2;
        const bool more = i.sibling(i.row() + 1, 0).isValid();
        if (own) {
            // The item's own vertical line ends at its middle when it is the last sibling, forming
            // an elbow; otherwise it runs the full row.
            painter->drawLine(midX, rect.top(), midX, more ? rect.bottom() : midY);
            painter->drawLine(midX, midY, slot + indent - 1, midY);
            own = false;
        } else if (more) {
            painter->drawLine(midX, rect.top(), midX, rect.bottom());
        }
    }
    painter->restore();
}

// ---------------------------------------------------------------------------
// Mouse: check boxes, selection, dragging

void CMyTree::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    // While dragging, the viewport holds the mouse grab; a further press is eaten so it cannot
    // change the selection.
    if (isDragging()) {
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        // The right button is the context menu's; it selects nothing here.
        event->accept();
        return;
    }
    if (onCheckBox(item, pos)) {
        // A click on the box flips it without selecting the item.
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // The matching release must not reach the base class as a click on the item.
        m_swallowRelease = true;
        event->accept();
        return;
    }
    // Remembered so that mouseMoveEvent can start a drag once the cursor has moved far enough.
    m_pressItem = item;
    m_pressPos = pos;
    // Set only around the base call, during which currentItemChanged is emitted, so
    // onCurrentItemChanged can tell mouse selections from others.
    m_byMouse = true;
    QTreeWidget::mousePressEvent(event);
    m_byMouse = false;
}

void CMyTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    // The second click of a double-click on a box flips it again, as two single clicks would.
    if (event->button() != Qt::LeftButton || isDragging()) {
        event->accept();
        return;
    }
    if (onCheckBox(item, pos)) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        m_swallowRelease = true;
        event->accept();
        return;
    }
    m_byMouse = true;
    QTreeWidget::mouseDoubleClickEvent(event);
    m_byMouse = false;
}

void CMyTree::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The label is a child of the viewport, so moving it to the event position puts its top-left
    // corner at the cursor.
    if (isDragging()) {
        if (m_dragLabel)
            m_dragLabel->move(pos);
        event->accept();
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        // Manhattan length: a move of 3 by 4 pixels counts 7, which is compared with the
        // platform's drag distance.
        if (m_pressItem && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // beginDrag may start nothing when the row cannot be grabbed; isDragging then stays
            // false, and the next move tries again.
            beginDrag(m_pressItem, m_pressPos);
            if (m_dragLabel)
                m_dragLabel->move(pos);
        }
        // A held button moves no selection along.
        event->accept();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CMyTree::mouseReleaseEvent(QMouseEvent* event)
{
    // Consumes the release that belongs to a check-box click and resets the flag for the next
    // press.
    if (event->button() == Qt::LeftButton && m_swallowRelease) {
        m_swallowRelease = false;
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && isDragging()) {
        m_pressItem = nullptr;
        endDrag(event->position().toPoint());
        event->accept();
        return;
    }
    // Any release ends the pending press, so a later move cannot start a drag without a new press.
    m_pressItem = nullptr;
    QTreeWidget::mouseReleaseEvent(event);
}

// Grabs the item's row from the viewport and repaints it at kDragImageOpacity onto a transparent
// pixmap of the same size and pixel ratio. A non-null dragImage is what makes isDragging true.
void CMyTree::beginDrag(QTreeWidgetItem* item, const QPoint& pos)
{
    const QRect rect = visualItemRect(item);
    const QPixmap shot = rect.isEmpty() ? QPixmap() : viewport()->grab(rect);
    // An item outside the visible area has an empty rect, so no drag begins.
    if (shot.isNull())
        return;
    QPixmap image(shot.size());
    image.setDevicePixelRatio(shot.devicePixelRatio());
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setOpacity(kDragImageOpacity);
        p.drawPixmap(0, 0, shot);
    }
    dragImage = image;
    dragItem = item;
    // The press belongs to the drag now, not to a selection or an edit.
    setState(QAbstractItemView::NoState);
    m_dragLabel = new QLabel(viewport());
    m_dragLabel->setObjectName(QStringLiteral("dragImage"));
    m_dragLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragLabel->setPixmap(dragImage);
    // The label is sized in device-independent pixels: a 200 by 40 grab at ratio 2 gives a 100 by
    // 20 label.
    m_dragLabel->resize(shot.size() / shot.devicePixelRatio());
    m_dragLabel->move(pos);
    m_dragLabel->show();
    // The grab sends every later move and release to this view, even when the cursor leaves it.
    viewport()->grabMouse(Qt::ClosedHandCursor);
}

// Leaves dragItem to the caller. The grab is released only when the viewport holds it, so another
// widget's grab is left alone.
void CMyTree::stopDragImage()
{
    delete m_dragLabel;
    m_dragLabel = nullptr;
    dragImage = QPixmap();
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

void CMyTree::endDrag(const QPoint& pos)
{
    stopDragImage();
    // dragItem is cleared before dropOn, because dropOn rebuilds the tree and deletes every item.
    QTreeWidgetItem* dragged = dragItem;
    dragItem = nullptr;
    if (dragged)
        dropOn(dragged, itemAt(pos));
}

// A drop on a sibling places the layer after it; a drop on the parent item puts it first in its
// list. For a top-level layer the parent is the project item, whose null layer is passed to
// moveLayer. Any other target is ignored.
void CMyTree::dropOn(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    // A layer stays in its own list: it may land after a sibling, or at the
    // front of the list when dropped on its parent item.
    if (!target || target == dragged)
        return;
    QTreeWidgetItem* parent = dragged->parent();
    const bool sibling = target->parent() == parent;
    // Only the project item has no parent; it has no layer either, so its drag ends at the check
    // below.
    const bool onParent = parent && target == parent;
    if (!sibling && !onParent)
        return;
    Layer* layer = layerOf(dragged);
    CVemoView* v = view;
    if (!layer || !v)
        return;
    CVemoDoc* doc = v->document();
    // The order is stored with the project.
    if (!undo::record(*doc, QStringLiteral("调整图层顺序"), [&] {
            return layerorder::moveLayer(*doc, layer, layerOf(parent), sibling ? layerOf(target) : nullptr);
        }))
        return;
    // Rebuilding replaces every item, including dragged and target, which are not used after this.
    BuildTree(v);
    v->Recompose();
}
