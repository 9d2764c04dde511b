/*
 * Records project changes as before-and-after snapshots and replays them on undo and redo. capture
 * walks the two-level tree into a TreeState: it copies each layer's values and counts one
 * reference to each layer on the History. A Recorder compares its first snapshot with a fresh one
 * and, when they differ, History::pushStep wraps both in a StepCommand. undo and redo call
 * restore, which writes the values back into the same Layer objects and relinks them in the
 * recorded order. A layer is freed only when the last snapshot naming it goes and it is out of the
 * tree; trim drops the oldest steps once their unused pictures pass the budget.
 */
#include "model/undo.h"

#include <QPointer>
#include <QUndoCommand>

#include <vector>

#include "model/vemodoc.h"

namespace undo {

// One layer's own values: everything but its links.
struct LayerValues {
    QString name;
    QString ownerName;
    int32_t visible = 1;
    uint16_t kind = 0;
    float x = 0, y = 0, width = 0, height = 0;
    int32_t depth = 0;
    QImage leftImage;
    QImage rightImage;
    // A clone owned by the snapshot, so later edits to the layer's contour leave the snapshot as
    // it was.
    std::shared_ptr<const ContourSet> contour;
    std::vector<Span> spans;
    DepthMap depthMap;
};

// The layer's address plus its values. subs holds a top-level node's sub-layers and stays empty
// for a sub-layer's node, since capture reads only two levels.
struct LayerNode {
    Layer* layer = nullptr;
    LayerValues values;
    std::vector<LayerNode> subs;
};

struct TreeState {
    float canvasWidth = 0, canvasHeight = 0, lpi = 0;
    int32_t unit = 0;
    std::vector<LayerNode> tops;
    // Retains the layers named here. A window closed while a change was
    // being recorded takes its history with it.
    QPointer<History> history;

    // Gives back the one reference capture took for each layer named here; release may then free a
    // layer that no other snapshot names.
    ~TreeState()
    {
        if (!history)
            return;
        for (const LayerNode& top : tops) {
            for (const LayerNode& sub : top.subs)
                history->release(sub.layer);
            history->release(top.layer);
        }
    }
};

namespace {

// Copies everything applyValues writes back. The QImages share their data with the layer, while
// the contour is cloned because it is held by pointer.
LayerValues valuesOf(const Layer& l)
{
    LayerValues v;
    v.name = l.name;
    v.ownerName = l.ownerName;
    v.visible = l.visible;
    v.kind = l.kind;
    v.x = l.x;
    v.y = l.y;
    v.width = l.width;
    v.height = l.height;
    v.depth = l.depth;
    v.leftImage = l.leftImage;
    v.rightImage = l.rightImage;
    if (l.contour)
        v.contour.reset(l.contour->clone());
    v.spans = l.spans;
    v.depthMap = l.depthMap;
    return v;
}

// The contour is cloned again on every apply, so a snapshot restored twice never hands the layer
// its own contour object to edit.
void applyValues(Layer& l, const LayerValues& v)
{
    l.name = v.name;
    l.ownerName = v.ownerName;
    l.visible = v.visible;
    l.kind = v.kind;
    l.x = v.x;
    l.y = v.y;
    l.width = v.width;
    l.height = v.height;
    l.depth = v.depth;
    l.leftImage = v.leftImage;
    l.rightImage = v.rightImage;
    l.contour.reset(v.contour ? v.contour->clone() : nullptr);
    l.spans = v.spans;
    l.depthMap = v.depthMap;
}

// Clones never share anchor addresses, so contours are compared in pre-order by each anchor's id
// and position and by the ids its next, branch and joinTo links reach (-1 for none). Two null
// contours match; one null contour does not.
bool sameAnchors(const ContourSet* a, const ContourSet* b)
{
    if (!a || !b)
        return a == b;
    if (a->anchorCount != b->anchorCount || a->nextId != b->nextId)
        return false;
    std::vector<const Anchor*> left, right;
    forEachPreOrder(a->root, [&](Anchor* x) { left.push_back(x); });
    forEachPreOrder(b->root, [&](Anchor* x) { right.push_back(x); });
    if (left.size() != right.size())
        return false;
    auto idOf = [](const Anchor* x) { return x ? x->id : -1; };
    for (size_t i = 0; i < left.size(); ++i) {
        const Anchor& p = *left[i];
        const Anchor& q = *right[i];
        if (p.id != q.id || p.frontX != q.frontX || p.frontY != q.frontY || p.sideX != q.sideX || p.sideY != q.sideY
            || idOf(p.next) != idOf(q.next) || idOf(p.branch) != idOf(q.branch) || idOf(p.joinTo) != idOf(q.joinTo))
            return false;
    }
    return true;
}

bool sameValues(const LayerValues& a, const LayerValues& b)
{
    // Pictures count as changed once written to: a write detaches the
    // shared data and changes its key.
    return a.name == b.name && a.ownerName == b.ownerName && a.visible == b.visible && a.kind == b.kind
        && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.depth == b.depth
        && a.leftImage.cacheKey() == b.leftImage.cacheKey() && a.rightImage.cacheKey() == b.rightImage.cacheKey()
        && a.spans == b.spans && sameAnchors(a.contour.get(), b.contour.get())
        && a.depthMap.picture.cacheKey() == b.depthMap.picture.cacheKey() && a.depthMap.near == b.depthMap.near
        && a.depthMap.far == b.depthMap.far;
}

// Order counts: the same layers in another sibling order differ, which is how a restack becomes a
// step.
bool sameNodes(const std::vector<LayerNode>& a, const std::vector<LayerNode>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].layer != b[i].layer || !sameValues(a[i].values, b[i].values) || !sameNodes(a[i].subs, b[i].subs))
            return false;
    return true;
}

bool sameState(const TreeState& a, const TreeState& b)
{
    return a.canvasWidth == b.canvasWidth && a.canvasHeight == b.canvasHeight && a.lpi == b.lpi && a.unit == b.unit
        && sameNodes(a.tops, b.tops);
}

// undoStack returns the History the document makes in its constructor, so the downcast holds.
History& historyOf(CVemoDoc& doc)
{
    return *static_cast<History*>(doc.undoStack());
}

// Each layer seen takes one reference, balanced by ~TreeState. The history pointer is set last,
// and commit checks it to tell whether recording can go on.
std::shared_ptr<const TreeState> capture(CVemoDoc& doc)
{
    History& history = historyOf(doc);
    auto state = std::make_shared<TreeState>();
    state->canvasWidth = doc.canvasWidth;
    state->canvasHeight = doc.canvasHeight;
    state->lpi = doc.lpi;
    state->unit = doc.unit;
    for (Layer* top = doc.firstLayer; top; top = top->next) {
        LayerNode node{top, valuesOf(*top), {}};
        history.retain(top);
        for (Layer* sub = top->firstChild; sub; sub = sub->next) {
            node.subs.push_back({sub, valuesOf(*sub), {}});
            history.retain(sub);
        }
        state->tops.push_back(std::move(node));
    }
    state->history = &history;
    return state;
}

// Visits both pictures of every node; depth map pictures are not visited, so byte counts and the
// budget leave them out.
template <typename F> void forEachImage(const TreeState& s, F&& f)
{
    for (const LayerNode& top : s.tops) {
        f(top.values.leftImage);
        f(top.values.rightImage);
        for (const LayerNode& sub : top.subs) {
            f(sub.values.leftImage);
            f(sub.values.rightImage);
        }
    }
}

} // namespace

// Shares its two snapshots, so the copies trim makes hold the same states and the layers those
// states name stay retained.
class StepCommand : public QUndoCommand {
public:
    StepCommand(History& history, const QString& text, std::shared_ptr<const TreeState> before,
                std::shared_ptr<const TreeState> after)
        : QUndoCommand(text), m_history(history), before(std::move(before)), after(std::move(after))
    {
    }

    // Skipped while trim rebuilds the stack: there undo only moves the index back and must leave
    // the project as it is.
    void undo() override
    {
        if (!m_history.m_rebuilding)
            m_history.restore(*before);
    }
    void redo() override
    {
        // The first redo comes from the push: the project already is in the
        // state after.
        if (m_pushed && !m_history.m_rebuilding)
            m_history.restore(*after);
        m_pushed = true;
    }

    History& m_history;
    const std::shared_ptr<const TreeState> before;
    const std::shared_ptr<const TreeState> after;

private:
    // Set by the first redo. A fresh command, including each copy trim pushes, never restores on
    // that first redo.
    bool m_pushed = false;
};

// The document is the QObject parent as well as the project that restore writes into.
History::History(CVemoDoc& doc) : QUndoStack(&doc), m_doc(doc) {}

History::~History()
{
    // The steps go first, while the document's tree still tells which
    // layers are its own.
    clear();
}

void History::retain(Layer* layer)
{
    ++m_refs[layer];
}

// The layer goes only when its count reaches zero, and then only if it is out of the tree, because
// a linked layer belongs to the document. A layer never retained is ignored. For example, a layer
// deleted from the project and named by two snapshots is freed when the second snapshot is
// destroyed.
void History::release(Layer* layer)
{
    auto it = m_refs.find(layer);
    if (it == m_refs.end())
        return;
    if (--it->second > 0)
        return;
    m_refs.erase(it);
    if (!inTree(m_doc, layer))
        CVemoDoc::destroyLayer(layer);
}

// Rebuilds both chains from scratch. Any layer in the tree now but not in the state simply drops
// out, kept alive by the snapshots that retain it, and the same Layer objects come back.
void History::restore(const TreeState& s)
{
    m_doc.canvasWidth = s.canvasWidth;
    m_doc.canvasHeight = s.canvasHeight;
    m_doc.lpi = s.lpi;
    m_doc.unit = s.unit;
    m_doc.firstLayer = m_doc.lastLayer = nullptr;
    // A node's layer takes its values back and goes after prev in the
    // chain that head starts.
    auto relink = [](const LayerNode& node, Layer* prev, Layer*& head) {
        Layer* l = node.layer;
        applyValues(*l, node.values);
        l->prev = prev;
        l->next = nullptr;
        // Cleared so that a top-level layer takes only this state's subs, and a sub-layer has
        // none.
        l->firstChild = nullptr;
        (prev ? prev->next : head) = l;
        return l;
    };
    Layer* prevTop = nullptr;
    for (const LayerNode& top : s.tops) {
        Layer* t = relink(top, prevTop, m_doc.firstLayer);
        Layer* prevSub = nullptr;
        for (const LayerNode& sub : top.subs)
            prevSub = relink(sub, prevSub, t->firstChild);
        prevTop = t;
    }
    m_doc.lastLayer = prevTop;
    m_doc.notifyChanged();
}

// Each picture counts once by its cache key, however many steps share it. Null pictures, and those
// the project uses now, count nothing.
qint64 History::pictureBytes() const
{
    QSet<qint64> inUse;
    m_doc.forEachLayer([&](Layer* l) {
        inUse.insert(l->leftImage.cacheKey());
        inUse.insert(l->rightImage.cacheKey());
    });
    QSet<qint64> counted;
    qint64 total = 0;
    auto add = [&](const QImage& image) {
        if (image.isNull() || inUse.contains(image.cacheKey()) || counted.contains(image.cacheKey()))
            return;
        counted.insert(image.cacheKey());
        total += image.sizeInBytes();
    };
    for (int i = 0; i < count(); ++i) {
        const auto* step = static_cast<const StepCommand*>(command(i));
        forEachImage(*step->before, add);
        forEachImage(*step->after, add);
    }
    return total;
}

void History::pushStep(const QString& text, std::shared_ptr<const TreeState> before,
                       std::shared_ptr<const TreeState> after)
{
    push(new StepCommand(*this, text, std::move(before), std::move(after)));
    trim();
}

void History::trim()
{
    // Newest first: the first step whose pictures overflow the budget goes,
    // with every older one. The newest step always stays.
    QSet<qint64> inUse;
    m_doc.forEachLayer([&](Layer* l) {
        inUse.insert(l->leftImage.cacheKey());
        inUse.insert(l->rightImage.cacheKey());
    });
    QSet<qint64> counted;
    qint64 total = 0;
    int keepFrom = 0;
    // Pictures already counted for newer steps add nothing for older ones, so the total is what
    // keeping this step and every newer one costs.
    for (int i = count() - 1; i >= 0; --i) {
        const auto* step = static_cast<const StepCommand*>(command(i));
        auto add = [&](const QImage& image) {
            if (image.isNull() || inUse.contains(image.cacheKey()) || counted.contains(image.cacheKey()))
                return;
            counted.insert(image.cacheKey());
            total += image.sizeInBytes();
        };
        forEachImage(*step->before, add);
        forEachImage(*step->after, add);
        // Example: with steps 0 to 4 and the budget crossed while adding step 2, keepFrom is 3, so
        // steps 3 and 4 stay.
        if (total > m_budget && i < count() - 1) {
            keepFrom = i + 1;
            break;
        }
    }
    if (keepFrom == 0)
        return;

    // QUndoStack cannot drop its oldest commands; it is filled again with
    // the steps kept, without touching the project, and the current and
    // clean positions are put back.
    const int oldIndex = index();
    const int oldClean = cleanIndex();
    std::vector<StepCommand*> kept;
    for (int i = keepFrom; i < count(); ++i) {
        const auto* step = static_cast<const StepCommand*>(command(i));
        // The copies share the old steps' snapshots, so clear() below frees only the dropped
        // steps' states and releases only their layers.
        kept.push_back(new StepCommand(*this, step->text(), step->before, step->after));
    }
    // Set before clear() so that the undo calls below leave the project alone; the new commands
    // also skip restoring on their first redo.
    m_rebuilding = true;
    clear();
    // Old index keepFrom is new index 0, the empty stack; after pushing kept step j, the new index
    // is j + 1.
    if (oldClean == keepFrom)
        setClean();
    for (size_t j = 0; j < kept.size(); ++j) {
        push(kept[j]);
        if (oldClean == keepFrom + int(j) + 1)
            setClean();
    }
    // A clean index among the dropped steps, or none at all (-1), can no longer be reached.
    if (oldClean < keepFrom)
        resetClean();
    // Goes back to the old position shifted by keepFrom. An old index of 4 with keepFrom 3 ends at
    // 1, one step undone; an index among the dropped steps ends at 0.
    while (index() > oldIndex - keepFrom && index() > 0)
        undo();
    m_rebuilding = false;
}

// The snapshot and the modified flag are taken now, so the change has to happen between
// construction and commit.
Recorder::Recorder(CVemoDoc& doc, QString text)
    : m_doc(doc), m_text(std::move(text)), m_before(capture(doc)), m_changedBefore(doc.changed)
{
}

Recorder::~Recorder() = default;

// m_before is moved out below, so a second commit pushes nothing and returns false; so does a
// recorder whose history is gone.
bool Recorder::commit()
{
    if (!m_before || !m_before->history)
        return false;
    std::shared_ptr<const TreeState> after = capture(m_doc);
    std::shared_ptr<const TreeState> before = std::move(m_before);
    // Nothing differs: the flag is put back, undoing whatever the edit did to it, and no step is
    // pushed.
    if (sameState(*before, *after)) {
        m_doc.changed = m_changedBefore;
        return false;
    }
    historyOf(m_doc).pushStep(m_text, std::move(before), std::move(after));
    // Whatever the change did to the flag, the history decides it now.
    m_doc.changed = historyOf(m_doc).isClean() ? 0 : 1;
    return true;
}

// Walks the whole tree without stopping early. release relies on it so that a layer relinked by
// restore is never freed.
bool inTree(const CVemoDoc& doc, const Layer* layer)
{
    bool found = false;
    doc.forEachLayer([&](Layer* l) { found = found || l == layer; });
    return found;
}

} // namespace undo
