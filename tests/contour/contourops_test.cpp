/*
 * Tests the contour editing operations on a ContourSet: adding, inserting and deleting anchors,
 * hit testing, selection, moves and offsets, ramps, straightening, rectangle and ellipse shapes,
 * outline tracing and classification. Anchors form a tree in which each anchor has a next, an
 * optional branch, a prev link back and an optional joinTo that closes the contour. The set keeps
 * the root, the current and previous anchors, a selection list and counts. Many operations act on
 * set.current and read or write the shared currentOffset, the gap between side x and front x given
 * to newly drawn anchors. That is why the fixture sets currentOffset to zero before and after
 * every test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "contour/contourops.h"
#include "contourfixture.h"

using fixture::add;
using fixture::chain;
using fixture::Pos;

namespace {

class ContourOps : public ::testing::Test {
protected:
    // currentOffset outlives each test, so it is reset on both sides to keep one test's value out
    // of the next.
    void SetUp() override { currentOffset = 0; }
    void TearDown() override { currentOffset = 0; }
    ContourSet set;
};

// Distance measured in front positions only.
float dist(const Anchor* a, float x, float y) { return std::hypot(a->frontX - x, a->frontY - y); }

// Follows next links only, so branch anchors are left out.
std::vector<Anchor*> mainChain(const ContourSet& s)
{
    std::vector<Anchor*> out;
    for (Anchor* a = s.root; a; a = a->next)
        out.push_back(a);
    return out;
}

TEST_F(ContourOps, AppendTakesPositionsFromTheCurrentOffsetInEitherView)
{
    currentOffset = 5;
    // With currentOffset 5, a front click at (10, 20) gives the side position (15, 20): x moves by
    // the offset and y is shared.
    ASSERT_EQ(appendAnchor(set, View::Front, 10, 20), 1);
    Anchor* a = set.root;
    EXPECT_EQ(set.current, a);
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(set.anchorCount, 1);
    EXPECT_EQ(set.nextId, 1);
    EXPECT_FLOAT_EQ(a->sideX, 15);
    EXPECT_FLOAT_EQ(a->sideY, 20);

    // A side click at (30, 40) gives the front position (25, 40): the offset is taken back off x.
    ASSERT_EQ(appendAnchor(set, View::Side, 30, 40), 1);
    Anchor* b = set.current;
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(b->id, 1);
    EXPECT_FLOAT_EQ(b->frontX, 25);
    EXPECT_FLOAT_EQ(b->frontY, 40);
    EXPECT_FLOAT_EQ(b->sideX, 30);
}

TEST_F(ContourOps, AppendGoesToNextThenBranchThenRefuses)
{
    Anchor* a = add(set, nullptr, {0, 0, 0, 0});
    Anchor* b = add(set, a, {1, 0, 1, 0});
    Anchor* c = add(set, a, {2, 0, 2, 0});   // a.next is taken: a new branch
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(a->branch, c);
    EXPECT_EQ(c->prev, a);

    set.current = a;
    // a already has both a next and a branch, so the append is refused and the count, nextId and
    // current are left unchanged.
    EXPECT_EQ(appendAnchor(set, View::Front, 3, 3), 0);
    EXPECT_EQ(set.anchorCount, 3);
    EXPECT_EQ(set.nextId, 3);
    EXPECT_EQ(set.current, a);

    set.current = nullptr;   // e.g. after deleting the root
    EXPECT_EQ(appendAnchor(set, View::Front, 3, 3), 0);
    EXPECT_EQ(insertAnchor(set, View::Front, 3, 3), 0);
    EXPECT_EQ(set.anchorCount, 3);

    ContourSet empty;
    // Insert needs a current anchor, so on an empty set it refuses and makes no root.
    EXPECT_EQ(insertAnchor(empty, View::Front, 1, 1), 0);
    EXPECT_EQ(empty.root, nullptr);
}

TEST_F(ContourOps, ClosingLinkOpensOnAppendAndMovesAlongOnInsert)
{
    Anchor* a = add(set, nullptr, {0, 0, 0, 0});
    Anchor* last = chain(set, a, {{10, 0, 10, 0}, {10, 10, 10, 10}});
    last->joinTo = a;

    set.current = last;
    // Inserting after the last anchor moves joinTo from last to the new anchor, so the ring stays
    // closed and still classifies as a Region.
    ASSERT_EQ(insertAnchor(set, View::Front, 0, 10), 1);
    Anchor* inserted = set.current;
    EXPECT_EQ(last->next, inserted);
    EXPECT_EQ(last->joinTo, nullptr);
    EXPECT_EQ(inserted->joinTo, a);
    EXPECT_EQ(classifyContour(set, 100, 100), ContourClass::Region);

    // Appending after the closing anchor clears its joinTo and leaves an open curve, which
    // classifies as None.
    ASSERT_EQ(appendAnchor(set, View::Front, 5, 5), 1);
    EXPECT_EQ(inserted->joinTo, nullptr);
    EXPECT_EQ(classifyContour(set, 100, 100), ContourClass::None);
}

TEST_F(ContourOps, InsertTakesTheNextOrTheBranchLink)
{
    Anchor* a = add(set, nullptr, {0, 0, 0, 0});
    Anchor* b = add(set, a, {10, 0, 10, 0});
    set.current = a;
    // The new anchor goes between a and b, and the links are fixed up in both directions.
    ASSERT_EQ(insertAnchor(set, View::Front, 5, 0), 1);
    Anchor* n = set.current;
    EXPECT_EQ(a->next, n);
    EXPECT_EQ(n->prev, a);
    EXPECT_EQ(n->next, b);
    EXPECT_EQ(b->prev, n);

    // An anchor whose only link is a branch: the new anchor heads the
    // branch and the old branch chain continues after it.
    Anchor* br = add(set, n, {5, 5, 5, 5});   // n.next is b: a branch
    ASSERT_EQ(n->branch, br);
    set.current = b;
    ASSERT_EQ(deleteCurrentAnchor(set), DeleteResult::Deleted);   // n keeps only its branch
    ASSERT_EQ(set.current, n);
    ASSERT_EQ(insertAnchor(set, View::Front, 5, 2), 1);
    Anchor* head = set.current;
    EXPECT_EQ(n->branch, head);
    EXPECT_EQ(n->next, nullptr);
    EXPECT_EQ(head->prev, n);
    EXPECT_EQ(head->next, br);
    EXPECT_EQ(br->prev, head);
    EXPECT_EQ(set.anchorCount, 4);
}

TEST_F(ContourOps, DeleteRelinksAndForgetsTheAnchorEverywhere)
{
    Anchor* root = add(set, nullptr, {0, 0, 0, 0});
    Anchor* b = add(set, root, {10, 0, 10, 0});
    Anchor* c = add(set, b, {20, 0, 20, 0});
    // b is made a joinTo target so that the later deletion can be checked to clear that link too.
    c->joinTo = b;

    ContourSet none;
    // A set without a current anchor reports NoCurrent.
    EXPECT_EQ(deleteCurrentAnchor(none), DeleteResult::NoCurrent);

    Anchor* br = add(set, b, {10, 5, 10, 5});   // b has next and branch now
    set.current = b;
    // An anchor with both a next and a branch cannot be deleted; the call reports HasBranch and
    // changes nothing.
    EXPECT_EQ(deleteCurrentAnchor(set), DeleteResult::HasBranch);
    EXPECT_EQ(set.anchorCount, 4);
    set.current = br;
    // Deleting the branch anchor br clears b's branch and makes b current.
    EXPECT_EQ(deleteCurrentAnchor(set), DeleteResult::Deleted);
    EXPECT_EQ(b->branch, nullptr);
    EXPECT_EQ(set.current, b);

    // b is selected, was the previous selection and is joined to: all of
    // it goes with the anchor.
    toggleSelection(set, c);
    toggleSelection(set, b);
    set.previous = b;
    EXPECT_EQ(deleteCurrentAnchor(set), DeleteResult::Deleted);
    // c takes b's place after root, and current moves to the deleted anchor's prev.
    EXPECT_EQ(root->next, c);
    EXPECT_EQ(c->prev, root);
    EXPECT_EQ(c->joinTo, nullptr);
    EXPECT_EQ(set.selectedCount, 1);
    EXPECT_EQ(set.selected[0], c);
    EXPECT_EQ(set.previous, nullptr);
    EXPECT_EQ(set.current, root);

    // Deleting the root hands the set to its next; nothing is current then.
    EXPECT_EQ(deleteCurrentAnchor(set), DeleteResult::Deleted);
    EXPECT_EQ(set.root, c);
    EXPECT_EQ(c->prev, nullptr);
    EXPECT_EQ(set.current, nullptr);
    EXPECT_EQ(set.anchorCount, 1);
}

TEST_F(ContourOps, SelectAnchorAtUsesAHitBoxOf16ScreenPixels)
{
    Anchor* a = add(set, nullptr, {100, 100, 107, 100});
    Anchor* b = add(set, a, {200, 100, 200, 100});
    set.current = b;
    struct Case {
        float x, y, zoom;
        bool hit;
    };
    // The hit box spans 16 screen pixels, that is from x − 8 / zoom up to but not including x + 8
    // / zoom in image pixels, and the same in y. At zoom 2 a click at 104 covers 100 up to 108,
    // while a click at 96 stops just short of 100. At zoom 1 a click at 92.5 reaches 100.5. At
    // zoom 0 nothing is found.
    const Case cases[] = {
        {104, 104, 2, true},     // the anchor 4 pixels left and above: inside
        {96, 100, 2, false},     // 4 pixels right of the click: the edge is exclusive
        {100, 96, 2, false},
        {92.5f, 100, 1, true},
        {108, 100, 0.5f, true},  // 16 image pixels at half size
        {100, 100, 0, false},
    };
    for (const Case& c : cases) {
        set.current = b;
        set.previous = nullptr;
        currentOffset = 0;
        EXPECT_EQ(selectAnchorAt(set, View::Front, c.x, c.y, c.zoom), c.hit ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(set.current, c.hit ? a : b);
        EXPECT_EQ(set.previous, c.hit ? b : nullptr);
        // A hit makes the anchor current and the old current previous, and loads the anchor's
        // offset of 7 into currentOffset.
        EXPECT_FLOAT_EQ(currentOffset, c.hit ? 7.0f : 0.0f);
    }
    // The side view tests side positions.
    EXPECT_EQ(selectAnchorAt(set, View::Side, 99, 100, 1), 0);
    EXPECT_EQ(selectAnchorAt(set, View::Side, 115, 100, 1), 1);
}

TEST_F(ContourOps, HitSearchIsPreOrder)
{
    // root -> next n, root's branch br: pre-order visits br before n.
    Anchor* root = add(set, nullptr, {0, 0, 0, 0});
    Anchor* n = add(set, root, {50, 50, 50, 50});
    Anchor* br = add(set, root, {52, 50, 52, 50});
    // A box from 40 to 60 holds both n at 50 and br at 52, and br comes first in pre-order.
    EXPECT_EQ(findAnchorInBox(set.root, 40, 40, 20, 20, View::Front), br);
    // Width 12 ends the box before 52, so only n is inside. Width 10 below ends before 50 and
    // catches nothing.
    EXPECT_EQ(findAnchorInBox(set.root, 40, 40, 12, 20, View::Front), n);
    EXPECT_EQ(findAnchorInBox(set.root, 40, 40, 10, 10, View::Front), nullptr);
}

TEST_F(ContourOps, MovesAndOffsets)
{
    Anchor* a = add(set, nullptr, {0, 0, 3, 0});
    Anchor* b = add(set, a, {10, 0, 10, 0});
    // Translating in the side view moves only side positions, so each offset grows by 4: a goes
    // from 3 to 7 and b from 0 to 4. Front y stays 0 while side y becomes 1.
    translateAll(set, View::Side, 4, 1);
    EXPECT_FLOAT_EQ(a->offset(), 7);
    EXPECT_FLOAT_EQ(b->offset(), 4);
    EXPECT_FLOAT_EQ(a->frontY, 0);
    EXPECT_FLOAT_EQ(a->sideY, 1);

    set.current = a;
    // Moving the current anchor shifts front and side together, so its offset stays 7.
    moveCurrentAnchor(set, 2, 3);
    EXPECT_FLOAT_EQ(a->frontX, 2);
    EXPECT_FLOAT_EQ(a->frontY, 3);
    EXPECT_FLOAT_EQ(a->offset(), 7);

    // In the middle of a chain only the anchor changes; at its end the next
    // anchor drawn takes the offset over.
    currentOffset = 0;
    // a has a next, so only a's offset changes, from 7 to 8, and currentOffset stays 0.
    shiftCurrentOffset(set, 1);
    EXPECT_FLOAT_EQ(a->offset(), 8);
    EXPECT_FLOAT_EQ(currentOffset, 0);
    set.current = b;
    // b ends the chain: its offset goes from 4 to −2, and currentOffset takes that value, so the
    // next anchor drawn starts at −2.
    shiftCurrentOffset(set, -6);
    EXPECT_FLOAT_EQ(currentOffset, -2);
    appendAnchor(set, View::Front, 20, 0);
    EXPECT_FLOAT_EQ(set.current->offset(), -2);

    // resetOffsets sets every side position to its front position, including branches, and sets
    // currentOffset to 0.
    resetOffsets(set);
    EXPECT_FLOAT_EQ(currentOffset, 0);
    for (Anchor* x : fixture::preOrder(set)) {
        EXPECT_EQ(x->sideX, x->frontX);
        EXPECT_EQ(x->sideY, x->frontY);
    }
    set.current = nullptr;
    moveCurrentAnchor(set, 1, 1);   // nothing to move
    shiftCurrentOffset(set, 1);
}

TEST_F(ContourOps, SelectionKeepsOrderAndStopsAt400)
{
    Anchor* a = add(set, nullptr, {0, 0, 0, 0});
    Anchor* b = add(set, a, {1, 0, 1, 0});
    Anchor* c = add(set, b, {2, 0, 2, 0});
    toggleSelection(set, a);
    toggleSelection(set, b);
    toggleSelection(set, c);
    // Toggling b a second time removes it and closes the gap, keeping a ahead of c.
    toggleSelection(set, b);
    ASSERT_EQ(set.selectedCount, 2);
    EXPECT_EQ(set.selected[0], a);
    EXPECT_EQ(set.selected[1], c);

    ContourSet big;
    Anchor* last = add(big, nullptr, {0, 0, 0, 0});
    for (int i = 1; i < 401; ++i)
        last = add(big, last, {float(i), 0, float(i), 0});
    // The box covers all 401 anchors, but only the first 400 in pre-order are selected.
    toggleSelectionInBox(big, -1, -1, 1000, 10, View::Front);
    EXPECT_EQ(big.selectedCount, 400);
    EXPECT_EQ(big.selected[0], big.root);
    // Full: toggling changes nothing, not even for a selected anchor.
    toggleSelection(big, big.root);
    toggleSelection(big, last);
    EXPECT_EQ(big.selectedCount, 400);
    EXPECT_EQ(big.selected[0], big.root);
}

TEST_F(ContourOps, BoxToggleVisitsBranchesFirst)
{
    // root -> m -> n, with a branch b1 -> b2 from m: branch-first order is
    // root, b1, b2, m, n.
    Anchor* root = add(set, nullptr, {0, 0, 0, 0});
    Anchor* m = add(set, root, {10, 0, 10, 0});
    Anchor* n = add(set, m, {20, 0, 20, 0});
    Anchor* b1 = add(set, m, {10, 10, 10, 10});
    Anchor* b2 = add(set, b1, {10, 20, 10, 20});
    // Every anchor lies inside the box, so the selection order shows the order of the walk.
    toggleSelectionInBox(set, -5, -5, 40, 40, View::Front);
    const std::vector<Anchor*> expected{root, b1, b2, m, n};
    ASSERT_EQ(set.selectedCount, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(set.selected[i], expected[i]) << i;
    // The right and bottom edges of the box are exclusive.
    toggleSelectionInBox(set, 10, 0, 10, 20, View::Side);
    EXPECT_EQ(set.selectedCount, 3);   // m and b1 toggled off, n (x = 20) and b2 (y = 20) stay
}

TEST_F(ContourOps, RampWithTwoSelectedPivotsOnTheFirst)
{
    Anchor* s0 = add(set, nullptr, {0, 0, 0, 0});
    Anchor* mid = add(set, s0, {10, 2, 10, 2});
    Anchor* s1 = add(set, mid, {20, 4, 20, 4});
    Anchor* beyond = add(set, s1, {40, 8, 40, 8});
    toggleSelection(set, s0);
    toggleSelection(set, s1);
    // The pair is further apart in x (20) than in y (4), so each anchor's side x moves by dx times
    // its x distance from s0 divided by 20. That gives mid 10 + 4 × 10 / 20 = 12, s1 24 and
    // beyond, past the pair, 40 + 4 × 40 / 20 = 48, while y is left alone.
    rampOffsets(set, 4);
    EXPECT_FLOAT_EQ(s0->sideX, 0);
    EXPECT_FLOAT_EQ(mid->sideX, 12);
    EXPECT_FLOAT_EQ(s1->sideX, 24);
    EXPECT_FLOAT_EQ(beyond->sideX, 48);
    EXPECT_FLOAT_EQ(beyond->sideY, 8);

    // Along y when the pair is further apart vertically.
    s1->sideX = 0;
    s1->sideY = 10;
    mid->sideX = 10;
    // The pair's side positions now differ by 0 in x and 10 in y, so the ramp runs along y: mid at
    // y 2 gets 5 × 2 / 10 = 1 and s1 at y 10 gets the whole 5.
    rampOffsets(set, 5);
    EXPECT_FLOAT_EQ(mid->sideX, 10 + 5 * 2 / 10.0f);
    EXPECT_FLOAT_EQ(s1->sideX, 5);

    // Both at the same side position: no direction, no change.
    s1->sideX = s0->sideX;
    s1->sideY = s0->sideY;
    const float before = mid->sideX;
    rampOffsets(set, 5);
    EXPECT_FLOAT_EQ(mid->sideX, before);
    // With a zero distance there is no division, so no anchor becomes infinite or NaN.
    EXPECT_TRUE(std::isfinite(beyond->sideX));
}

TEST_F(ContourOps, RampWithOneSelectedNeedsAnEdgeOfTheMainChain)
{
    // Main chain over x 0..99, y 0..49; a branch anchor outside it.
    Anchor* root = add(set, nullptr, {0, 0, 0, 0});
    Anchor* right = add(set, root, {99, 25, 99, 25});
    Anchor* bottom = add(set, right, {50, 49, 50, 49});
    Anchor* centre = add(set, bottom, {50, 20, 50, 20});
    Anchor* branch = add(set, right, {150, 25, 150, 25});
    ASSERT_EQ(right->branch, branch);

    toggleSelection(set, centre);   // not within 20 % of any edge
    rampOffsets(set, 10);
    for (Anchor* a : fixture::preOrder(set))
        EXPECT_EQ(a->sideX, a->frontX);

    set.selectedCount = 0;
    toggleSelection(set, right);   // near maxX only: mode 1, dx (x - minX) / W
    rampOffsets(set, 10);
    EXPECT_FLOAT_EQ(root->sideX, 0);
    EXPECT_FLOAT_EQ(right->sideX, 99 + 10 * 99 / 100.0f);
    EXPECT_FLOAT_EQ(branch->sideX, 150 + 10 * 150 / 100.0f);   // branches follow the same formula
    EXPECT_FLOAT_EQ(right->sideY, 25);

    // An anchor near minX and minY: mode 3 wins over 2.
    resetOffsets(set);
    set.selectedCount = 0;
    toggleSelection(set, root);
    // Mode 3 shifts by dx × (maxY − y) / H: root at y 0 gets 10 × 49 / 50 and bottom at y 49 gets
    // nothing.
    rampOffsets(set, 10);
    EXPECT_FLOAT_EQ(root->sideX, 0 + 10 * 49 / 50.0f);
    EXPECT_FLOAT_EQ(bottom->sideX, 50);

    set.selectedCount = 0;
    resetOffsets(set);
    // With nothing selected the ramp moves no anchor.
    rampOffsets(set, 10);   // nothing selected
    for (Anchor* a : fixture::preOrder(set))
        EXPECT_EQ(a->sideX, a->frontX);
}

TEST_F(ContourOps, RampWithThreeOrMoreTakesCurrentInOnce)
{
    Anchor* a = add(set, nullptr, {0, 0, 0, 0});
    Anchor* b = add(set, a, {50, 0, 50, 0});
    Anchor* c = add(set, b, {100, 0, 100, 0});
    Anchor* d = add(set, c, {100, 100, 100, 100});
    Anchor* off = add(set, d, {300, 300, 300, 300});
    toggleSelection(set, a);
    toggleSelection(set, b);
    toggleSelection(set, c);
    set.current = d;   // joins the selection; near maxX (mode 1) and maxY (mode 4): 4 wins
    // The bounds here cover only the four selected anchors, 0 to 100 in both x and y, so H is 101
    // and off at 300 does not count. Mode 4 leaves a and c at y 0 where they are and gives d 8 ×
    // 100 / 101.
    rampOffsets(set, 8);
    ASSERT_EQ(set.selectedCount, 4);
    EXPECT_EQ(set.selected[3], d);
    EXPECT_FLOAT_EQ(a->sideX, 0);
    EXPECT_FLOAT_EQ(c->sideX, 100);
    EXPECT_FLOAT_EQ(d->sideX, 100 + 8 * 100 / 101.0f);
    EXPECT_FLOAT_EQ(off->sideX, 300);   // not selected

    // Current already selected (not last): it is shifted once, not entered twice.
    resetOffsets(set);
    set.current = b;   // centred in x and at minY: mode 3, dx (maxY - y) / H
    rampOffsets(set, 8);
    // b was already selected, so the selection stays at four entries.
    EXPECT_EQ(set.selectedCount, 4);
    EXPECT_FLOAT_EQ(b->sideX, 50 + 8 * 100 / 101.0f);
    EXPECT_FLOAT_EQ(d->sideX, 100);

    // Without current every selected anchor moves by dx.
    resetOffsets(set);
    set.current = nullptr;
    // Without a current anchor there is no edge mode, and every selected anchor gets the same
    // offset of 3, while off keeps 0.
    rampOffsets(set, 3);
    for (Anchor* x : {a, b, c, d})
        EXPECT_FLOAT_EQ(x->offset(), 3);
    EXPECT_FLOAT_EQ(off->offset(), 0);
}

TEST_F(ContourOps, StraightenPutsAnchorsNearTheEndsAndEvery200Pixels)
{
    struct Case {
        float length;
        std::vector<float> at;
    };
    // Distances from the start of the stroke at which anchors must end up, rounded to hundredths;
    // the last entry is the stroke's own end. For 600 they are 20 and 50 from the start, 250 and
    // 450 at steps of 200, and then 550 and 580 short of the end.
    const Case cases[] = {
        {100, {20, 50, 80, 100}},
        {30, {20, 30}},
        {10, {10}},
        {600, {20, 50, 250, 450, 550, 580, 600}},
    };
    for (const Case& c : cases) {
        ContourSet s;
        currentOffset = 2;
        // A diagonal stroke from (10, 10): 3-4-5 direction.
        Anchor* p = add(s, nullptr, {10, 10, 10, 10});
        // The end anchor's side is given as (0, 0), so the offset of 2 checked below has to come
        // from currentOffset.
        add(s, p, {10 + c.length * 0.6f, 10 + c.length * 0.8f, 0, 0});
        straightenLastSegment(s);
        std::vector<float> got;
        for (Anchor* a = p->next; a; a = a->next)
            got.push_back(std::round(dist(a, 10, 10) * 100) / 100);
        EXPECT_EQ(got, c.at) << "length " << c.length;
        // The count is the start anchor plus one for each distance listed.
        EXPECT_EQ(s.anchorCount, int(c.at.size()) + 1);
        EXPECT_FLOAT_EQ(s.current->offset(), 2);   // new anchors take the current offset
    }

    ContourSet lone;
    add(lone, nullptr, {0, 0, 0, 0});
    straightenLastSegment(lone);   // no prev: nothing
    EXPECT_EQ(lone.anchorCount, 1);
}

TEST_F(ContourOps, RectangleIsClosedWithCornersMovedInward)
{
    Anchor* a = add(set, nullptr, {10, 20, 10, 20});
    add(set, a, {110, 80, 110, 80});
    // The two anchors give the corners (10, 20) and (110, 80) of the box.
    makeRectangle(set);
    ASSERT_NE(set.root, nullptr);
    const std::vector<Anchor*> chainAnchors = mainChain(set);
    // 4 corners + 3 on the 100-pixel edges and 2 on the 60-pixel edges.
    EXPECT_EQ(int(chainAnchors.size()), 4 + 3 + 2 + 3 + 2);
    EXPECT_EQ(set.anchorCount, int(chainAnchors.size()));
    EXPECT_EQ(classifyContour(set, 200, 200), ContourClass::Region);
    auto hasAnchor = [&](float x, float y) {
        for (Anchor* k : chainAnchors)
            if (k->frontX == x && k->frontY == y && k->sideX == x && k->sideY == y)
                return true;
        return false;
    };
    // Corners sit 2 pixels inside the drawn box, so (10, 20) becomes (12, 22). Anchors along an
    // edge stay on the box's own line, such as (30, 20), and every anchor has side equal to front.
    EXPECT_TRUE(hasAnchor(12, 22));
    EXPECT_TRUE(hasAnchor(108, 22));
    EXPECT_TRUE(hasAnchor(108, 78));
    EXPECT_TRUE(hasAnchor(12, 78));
    EXPECT_TRUE(hasAnchor(30, 20));   // 20 pixels along the top edge
    EXPECT_EQ(set.current->frontX, 108);
    EXPECT_EQ(set.current->frontY, 78);
    EXPECT_EQ(set.current->joinTo, set.root);
}

TEST_F(ContourOps, EllipseHas12AnchorsFromTheRightEnd)
{
    Anchor* a = add(set, nullptr, {0, 0, 0, 0});
    add(set, a, {100, 50, 100, 50});
    // The two anchors span the box from (0, 0) to (100, 50), so the ellipse has centre (50, 25)
    // with radii 50 and 25.
    makeEllipse(set);
    const std::vector<Anchor*> pts = mainChain(set);
    ASSERT_EQ(pts.size(), 12u);
    // The first anchor is at the right end, (100, 25). With 12 anchors the step is 30°, so the
    // fourth anchor, at 90°, lies at the bottom point (50, 50), since y grows downward.
    EXPECT_FLOAT_EQ(pts[0]->frontX, 100);
    EXPECT_FLOAT_EQ(pts[0]->frontY, 25);
    EXPECT_NEAR(pts[3]->frontX, 50, 1e-4);
    EXPECT_NEAR(pts[3]->frontY, 50, 1e-4);
    for (Anchor* p : pts)
        EXPECT_NEAR(std::pow((p->frontX - 50) / 50, 2) + std::pow((p->frontY - 25) / 25, 2), 1.0, 1e-4);
    EXPECT_EQ(set.current, pts.back());
    EXPECT_EQ(set.current->joinTo, set.root);
}

TEST_F(ContourOps, TraceOutlineFollowsTheOpaquePixels)
{
    QImage disc = img::create(120, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x)
            if (std::hypot(x - 60.0, y - 50.0) < 40)
                reinterpret_cast<QRgb*>(disc.scanLine(y))[x] = 0xFF808080;
    currentOffset = 9;
    // The picture is placed at (300, 200), size 120 by 100, so anchors come out in front positions
    // shifted by that origin, and the disc's centre (60, 50) lands at (360, 250). The earlier
    // currentOffset of 9 must not reach the anchors.
    traceOutline(set, disc, 300, 200, 120, 100);
    EXPECT_FLOAT_EQ(currentOffset, 0);
    const std::vector<Anchor*> pts = mainChain(set);
    // About 2 pi 40 boundary steps, one anchor every 32.
    EXPECT_GE(pts.size(), 7u);
    EXPECT_LE(pts.size(), 10u);
    for (Anchor* p : pts) {
        EXPECT_NEAR(std::hypot(p->frontX - 360, p->frontY - 250), 39.5, 1.5);
        EXPECT_EQ(p->offset(), 0);
    }
    EXPECT_EQ(set.current->joinTo, set.root);
}

TEST_F(ContourOps, TraceOutlineFallsBackToTheRectangle)
{
    QImage empty = img::create(50, 40);
    QImage speck = img::create(50, 40);
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 13; ++x)
            reinterpret_cast<QRgb*>(speck.scanLine(y))[x] = 0xFF000000;
    // Nothing to go round, or an outline of too few anchors.
    for (const QImage& image : {empty, speck}) {
        ContourSet s;
        traceOutline(s, image, 5, 6, 50, 40);
        EXPECT_EQ(classifyContour(s, 100, 100), ContourClass::Region);
        bool corner[4] = {};
        // The fallback rectangle covers pixels 5 to 54 across and 6 to 45 down, with its corners 2
        // pixels inside: from (7, 8) to (52, 43).
        for (Anchor* p : mainChain(s)) {
            corner[0] |= p->frontX == 7 && p->frontY == 8;
            corner[1] |= p->frontX == 52 && p->frontY == 8;
            corner[2] |= p->frontX == 52 && p->frontY == 43;
            corner[3] |= p->frontX == 7 && p->frontY == 43;
        }
        EXPECT_TRUE(corner[0] && corner[1] && corner[2] && corner[3]);
    }
}

TEST_F(ContourOps, ClassifyTellsRegionsFromEdgeLines)
{
    // 400 x 300 picture: the left quarter ends at 100, the right at 300.
    struct Case {
        const char* what;
        std::vector<Pos> points;
        bool closed;
        int expected;
    };
    // An open chain counts as an edge line only if it reaches the bottom row, 299, with its
    // anchors inside the quarter on that side in both front and side x. A side x of 101 is past
    // the left quarter's 100, a front x of 290 is short of the right quarter's 300, and ending at
    // 298 misses the bottom row. The last anchor of a left line may stray, here to 350.
    const Case cases[] = {
        {"closed", {{200, 100, 200, 100}, {250, 150, 250, 150}, {200, 200, 200, 200}}, true, ContourClass::Region},
        {"left line", {{40, 0, 40, 0}, {60, 150, 90, 150}, {50, 299, 70, 299}}, false, ContourClass::LeftEdge},
        {"left, short of the bottom", {{40, 0, 40, 0}, {50, 298, 50, 298}}, false, ContourClass::None},
        {"left, side beyond the quarter", {{40, 0, 40, 0}, {60, 150, 101, 150}, {50, 299, 50, 299}}, false,
         ContourClass::None},
        {"left, last anchor may stray", {{40, 0, 40, 0}, {350, 299, 350, 299}}, false, ContourClass::LeftEdge},
        {"right line", {{320, 5, 310, 0}, {330, 150, 320, 150}, {350, 299, 340, 299}}, false,
         ContourClass::RightEdge},
        {"right, front below three quarters", {{320, 5, 310, 0}, {290, 150, 320, 150}, {350, 299, 340, 299}}, false,
         ContourClass::None},
        {"open middle", {{200, 0, 200, 0}, {200, 299, 200, 299}}, false, ContourClass::None},
    };
    for (const Case& c : cases) {
        ContourSet s;
        Anchor* root = add(s, nullptr, c.points[0]);
        Anchor* last = chain(s, root, std::vector<Pos>(c.points.begin() + 1, c.points.end()));
        if (c.closed)
            last->joinTo = root;
        EXPECT_EQ(classifyContour(s, 400, 300), c.expected) << c.what;
    }
    // A set with no anchors is None.
    EXPECT_EQ(classifyContour(ContourSet{}, 400, 300), ContourClass::None);
}

} // namespace
