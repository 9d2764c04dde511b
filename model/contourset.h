#pragma once
// The anchors and contours drawn on one layer. The set owns every anchor
// reachable from root through next and branch; every other link is a
// plain reference into the same tree.

#include <array>
#include <cstdint>
#include <vector>

struct Anchor {
    int32_t id = 0;
    float frontX = 0, frontY = 0;
    float sideX = 0, sideY = 0;
    Anchor* prev = nullptr;
    Anchor* next = nullptr;
    Anchor* branch = nullptr;
    Anchor* joinTo = nullptr;

    float offset() const { return sideX - frontX; }
};

struct ContourSet {
    static constexpr int kMaxSelected = 400;

    int32_t anchorCount = 0;
    int32_t nextId = 0;
    int32_t selectedCount = 0;
    std::array<Anchor*, kMaxSelected> selected{};
    Anchor* root = nullptr;
    Anchor* current = nullptr;
    Anchor* previous = nullptr;

    ContourSet() = default;
    ~ContourSet();
    ContourSet(const ContourSet&) = delete;
    ContourSet& operator=(const ContourSet&) = delete;

    // A deep copy with the same ids and links; selection, current and
    // previous are mapped onto the copy's anchors.
    ContourSet* clone() const;
};

// The offset a newly created anchor receives; shared by the whole program.
extern float currentOffset;

// Frees every anchor (branch-first), empties the selection, resets
// currentOffset; nextId is kept so later ids are never reused.
void clearContour(ContourSet& set);

// Frees the anchors of the chain starting at first and all its branches,
// in branch-first order. Does not touch counts or references elsewhere.
void freeChain(Anchor* first);

// Visits the tree in the two orders the operations rely on. The callback
// may not free the anchor it is given.
template <typename F> void forEachPreOrder(Anchor* first, F&& f);
template <typename F> void forEachBranchFirst(Anchor* first, F&& f);

// Removes an anchor from the selection, keeping the order of the rest.
void unselectAnchor(ContourSet& set, const Anchor* anchor);

// ---------------------------------------------------------------------------
// Iterative, so that a deeply nested branch tree read from a file cannot
// exhaust the stack.


template <typename F> void forEachPreOrder(Anchor* first, F&& f)
{
    std::vector<Anchor*> pending;
    Anchor* a = first;
    while (a || !pending.empty()) {
        if (!a) {
            a = pending.back();
            pending.pop_back();
        }
        Anchor* const next = a->next;
        Anchor* const branch = a->branch;
        f(a);
        if (branch) {
            if (next)
                pending.push_back(next);
            a = branch;
        } else {
            a = next;
        }
    }
}

template <typename F> void forEachBranchFirst(Anchor* first, F&& f)
{
    std::vector<Anchor*> waiting;   // anchors whose branch subtree is being visited
    Anchor* a = first;
    for (;;) {
        while (a) {
            if (a->branch) {
                waiting.push_back(a);
                a = a->branch;
            } else {
                Anchor* const next = a->next;
                f(a);
                a = next;
            }
        }
        if (waiting.empty())
            break;
        a = waiting.back();
        waiting.pop_back();
        Anchor* const next = a->next;
        f(a);
        a = next;
    }
}
