/*
 * Holds the project's settings and its two-level layer tree: a doubly linked list of top-level
 * layers from firstLayer to lastLayer, each with its own sub-layer list starting at firstChild.
 * The tree functions only relink pointers. Layers are made by newLayer and freed by destroyLayer,
 * and the undo History may keep unlinked layers alive. The document creates its History, mirrors
 * the history's clean state into changed, and tears the history down before the tree.
 */
#include "model/vemodoc.h"

#include "model/projectfile.h"
#include "model/undo.h"

#include <algorithm>

const QString CVemoDoc::kNewProjectName = QStringLiteral("新项目");

CVemoDoc::CVemoDoc(QObject* parent)
    : QObject(parent), projectName(kNewProjectName), m_history(new undo::History(*this))
{
    // changed and modifiedChanged follow the stack's clean state, so reaching the clean index
    // again by undo or redo clears the flag.
    connect(m_history, &QUndoStack::cleanChanged, this, [this](bool clean) {
        changed = clean ? 0 : 1;
        Q_EMIT modifiedChanged(!clean);
    });
}

CVemoDoc::~CVemoDoc()
{
    // The history may keep layers that left the tree; it lets them go
    // while the tree still tells which layers are the document's own.
    delete m_history;
    m_history = nullptr;
    // Reversed, release would find no layer in the tree and free layers that destroyTree then
    // frees again.
    destroyTree();
}

QUndoStack* CVemoDoc::undoStack() const
{
    return m_history;
}

void CVemoDoc::destroyTree()
{
    // Sub-layers go before their owner.
    for (Layer* top = firstLayer; top;) {
        // Next pointers are read before each delete, because the layer holding them is gone
        // afterwards.
        Layer* nextTop = top->next;
        for (Layer* sub = top->firstChild; sub;) {
            Layer* nextSub = sub->next;
            destroyLayer(sub);
            sub = nextSub;
        }
        destroyLayer(top);
        top = nextTop;
    }
    firstLayer = lastLayer = nullptr;
}

Layer* CVemoDoc::newLayer()
{
    return new Layer;
}

// Into an empty list the layer becomes both ends. Its firstChild is left as it is, unlike in the
// sub-layer inserts.
void CVemoDoc::insertTopLayerFront(Layer* layer)
{
    layer->prev = nullptr;
    layer->next = firstLayer;
    if (firstLayer)
        firstLayer->prev = layer;
    else
        lastLayer = layer;
    firstLayer = layer;
}

void CVemoDoc::appendTopLayer(Layer* layer)
{
    layer->next = nullptr;
    layer->prev = lastLayer;
    if (lastLayer)
        lastLayer->next = layer;
    else
        firstLayer = layer;
    lastLayer = layer;
}

// Walks from lastChild, or from the head, to the real tail, so a hint short of the end still
// works. With the hint at the second of three children, the walk takes one step.
void CVemoDoc::appendSubLayer(Layer* owner, Layer* layer, Layer* lastChild)
{
    layer->next = nullptr;
    layer->firstChild = nullptr;
    if (!owner->firstChild) {
        layer->prev = nullptr;
        owner->firstChild = layer;
        return;
    }
    Layer* tail = lastChild ? lastChild : owner->firstChild;
    while (tail->next)
        tail = tail->next;
    tail->next = layer;
    layer->prev = tail;
}

void CVemoDoc::insertSubLayerFront(Layer* owner, Layer* layer)
{
    layer->prev = nullptr;
    layer->firstChild = nullptr;
    layer->next = owner->firstChild;
    if (owner->firstChild)
        owner->firstChild->prev = layer;
    owner->firstChild = layer;
}

// Found by scanning every sub-list, so the cost grows with the whole tree; also null for a layer
// not in the tree.
Layer* CVemoDoc::parentOf(const Layer* layer) const
{
    for (Layer* top = firstLayer; top; top = top->next)
        for (Layer* sub = top->firstChild; sub; sub = sub->next)
            if (sub == layer)
                return top;
    return nullptr;
}

int CVemoDoc::topLayerCount() const
{
    int n = 0;
    for (Layer* top = firstLayer; top; top = top->next)
        ++n;
    return n;
}

// parentOf decides which list the layer is in. Head updates go to firstLayer for a top-level layer
// and to owner->firstChild for a sub-layer, and only a top-level tail moves lastLayer. The layer
// itself is not freed.
bool CVemoDoc::unlinkLayer(Layer* layer)
{
    if (!layer || layer->firstChild)
        return false;
    Layer* owner = parentOf(layer);
    const bool topLevel = !owner;
    if (layer->prev) {
        layer->prev->next = layer->next;
        if (layer->next)
            layer->next->prev = layer->prev;
        else if (topLevel)
            lastLayer = layer->prev;
    } else if (layer->next) {
        if (topLevel)
            firstLayer = layer->next;
        else
            owner->firstChild = layer->next;
        layer->next->prev = nullptr;
    } else if (topLevel) {
        if (firstLayer == layer)
            firstLayer = lastLayer = nullptr;
    } else {
        owner->firstChild = nullptr;
    }
    layer->prev = layer->next = nullptr;
    return true;
}

// Stops at the second match, so duplicate means two or more share the name; null when no top-level
// layer has it.
Layer* CVemoDoc::findOwner(const Layer* subLayer, bool* duplicate) const
{
    Layer* found = nullptr;
    if (duplicate)
        *duplicate = false;
    for (Layer* top = firstLayer; top; top = top->next) {
        if (top->name != subLayer->ownerName)
            continue;
        if (!found) {
            found = top;
        } else {
            if (duplicate)
                *duplicate = true;
            break;
        }
    }
    return found;
}

void CVemoDoc::destroyLayer(Layer* layer)
{
    delete layer;
}

// The history goes first, as in the destructor, so the layers it frees are told apart from those
// destroyTree frees. projectName is left alone.
void CVemoDoc::reset()
{
    m_history->clear();
    destroyTree();
    canvasWidth = kDefaultCanvasWidth;
    canvasHeight = kDefaultCanvasHeight;
    lpi = kDefaultLpi;
    unit = 0;
    changed = 0;
}

void CVemoDoc::onNewDocument()
{
    reset();
    projectName = kNewProjectName;
}

// The ending is checked on the lower-cased path, so any case passes. The reset comes before
// loading, so a failed load leaves an empty project under its previous name.
LoadResult CVemoDoc::onOpenDocument(const QString& path, LoadPictures pictures)
{
    if (!path.toLower().endsWith(QLatin1String("vmx")))
        return LoadResult::refused(QStringLiteral("请打开一个项目文件！"));
    reset();
    LoadResult result = loadProject(*this, path, pictures);
    if (result.opened)
        projectName = fileNameOf(path);
    return result;
}

// lastIndexOf gives -1 for a missing separator, so with neither, mid(0) is the whole path. For
// a/b\c.vmx the separators sit at 1 and 3, and mid(4) gives c.vmx.
QString fileNameOf(const QString& path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// Lower-cased before cutting, so P.VMX with n of 4 gives .vmx.
QString pathEnding(const QString& path, int n)
{
    return path.toLower().right(n);
}
