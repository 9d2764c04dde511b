/*
 * Frees, clears and deep-copies ContourSet anchor trees. currentOffset is the program-wide offset
 * for new anchors and is reset together with a cleared set.
 */
#include "model/contourset.h"

#include <unordered_map>

float currentOffset = 0.0f;

ContourSet::~ContourSet()
{
    freeChain(root);
}

void freeChain(Anchor* first)
{
    // Branch-first order deletes an anchor only after its branch subtree, and the walk reads next
    // before each deletion.
    forEachBranchFirst(first, [](Anchor* a) { delete a; });
}

void clearContour(ContourSet& set)
{
    freeChain(set.root);
    set.root = set.current = set.previous = nullptr;
    set.anchorCount = 0;
    set.selectedCount = 0;
    currentOffset = 0.0f;
}

void unselectAnchor(ContourSet& set, const Anchor* anchor)
{
    int out = 0;
    // Compacts in place, dropping every entry equal to anchor, duplicates included.
    for (int i = 0; i < set.selectedCount; ++i)
        if (set.selected[i] != anchor)
            set.selected[out++] = set.selected[i];
    set.selectedCount = out;
}

ContourSet* ContourSet::clone() const
{
    auto* copy = new ContourSet;
    copy->anchorCount = anchorCount;
    copy->nextId = nextId;
    std::unordered_map<const Anchor*, Anchor*> map;
    // Null maps to null, so null next and branch links copy without a check.
    map[nullptr] = nullptr;
    forEachPreOrder(root, [&](Anchor* a) { map[a] = new Anchor(*a); });
    for (auto& [from, to] : map) {
        if (!from)
            continue;
        // prev and joinTo targets that are not in this tree become null in the copy.
        to->prev = map.count(from->prev) ? map[from->prev] : nullptr;
        to->next = map[from->next];
        to->branch = map[from->branch];
        to->joinTo = map.count(from->joinTo) ? map[from->joinTo] : nullptr;
    }
    copy->root = map[root];
    copy->current = map.count(current) ? map[current] : nullptr;
    copy->previous = map.count(previous) ? map[previous] : nullptr;
    for (int i = 0; i < selectedCount; ++i)
        if (map.count(selected[i]))
            copy->selected[copy->selectedCount++] = map[selected[i]];
    return copy;
}
