/*
 * Edits a contour set's anchor tree and reads shapes off it. Each anchor holds a front and a side
 * position, and its side x minus its front x is its depth offset; the global currentOffset gives
 * new anchors their offset and is updated by picking and offset edits. appendAnchor and
 * deleteCurrentAnchor are the primitives: the shape builders delete the two corner anchors and
 * rebuild with appends, and traceOutline appends as it walks a bitmap's border. Most operations
 * act at set.current, so a caller picks an anchor with selectAnchorAt first.
 */
#include "contour/contourops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

float& chosenX(Anchor* a, View view) { return view == View::Front ? a->frontX : a->sideX; }
float& chosenY(Anchor* a, View view) { return view == View::Front ? a->frontY : a->sideY; }

bool inBox(Anchor* a, float x, float y, float w, float h, View view)
{
    const float ax = chosenX(a, view), ay = chosenY(a, view);
    return x <= ax && ax < x + w && y <= ay && ay < y + h;
}

// A new anchor at (x, y) in the given view; the other view gets the
// program-wide offset.
Anchor* makeAnchor(View view, float x, float y)
{
    // The side copy is shifted by currentOffset, so a new anchor continues the depth of the last
    // one edited; y is the same in both views.
    auto* a = new Anchor;
    if (view == View::Front) {
        a->frontX = x;
        a->frontY = y;
        a->sideX = x + currentOffset;
        a->sideY = y;
    } else {
        a->sideX = x;
        a->sideY = y;
        a->frontX = x - currentOffset;
        a->frontY = y;
    }
    return a;
}

void adopt(ContourSet& set, Anchor* a)
{
    // The new anchor becomes current, so the next append continues from it.
    a->id = set.nextId++;
    ++set.anchorCount;
    set.current = a;
}

bool isSelected(const ContourSet& set, const Anchor* a)
{
    for (int i = 0; i < set.selectedCount; ++i)
        if (set.selected[i] == a)
            return true;
    return false;
}

bool near(float a, float b, float span)
{
    return std::abs(a - b) / span < 0.2f;
}

// The ramp mode an anchor's side position asks for within a bounding box;
// the later tests win, so the priority is 4, 3, 2, 1, then 0.
int rampMode(const Anchor* a, float minX, float maxX, float minY, float maxY, float w, float h)
{
    int mode = 0;
    if (near(a->sideX, maxX, w))
        mode = 1;
    if (near(a->sideX, minX, w))
        mode = 2;
    if (near(a->sideY, minY, h))
        mode = 3;
    if (near(a->sideY, maxY, h))
        mode = 4;
    return mode;
}

// The shift grows linearly from 0 at the side opposite the chosen edge to almost dx at it.
// Example: minX 0, maxX 99, w 100, mode 1: an anchor at sideX 50 moves by dx/2, and one at 0
// stays.
float rampShift(const Anchor* a, int mode, float dx, float minX, float maxX, float minY, float maxY, float w, float h)
{
    switch (mode) {
    case 1: return dx * (a->sideX - minX) / w;
    case 2: return dx * (maxX - a->sideX) / w;
    case 3: return dx * (maxY - a->sideY) / h;
    case 4: return dx * (a->sideY - minY) / h;
    default: return dx;
    }
}

struct Bounds {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    void add(const Anchor* a)
    {
        if (!any) {
            minX = maxX = a->sideX;
            minY = maxY = a->sideY;
            any = true;
            return;
        }
        minX = std::min(minX, a->sideX);
        maxX = std::max(maxX, a->sideX);
        minY = std::min(minY, a->sideY);
        maxY = std::max(maxY, a->sideY);
    }
    // The +1 keeps width and height positive for a single anchor or a flat set, so near and
    // rampShift never divide by zero.
    float width() const { return maxX - minX + 1; }
    float height() const { return maxY - minY + 1; }
};

// Deletes current and the anchor before it (the two corners a shape tool
// was drawn with); false when a deletion is refused.
bool deleteCorners(ContourSet& set)
{
    // Deleting current makes its prev current for the second call; the && skips the second call
    // when the first is refused.
    return deleteCurrentAnchor(set) == DeleteResult::Deleted && deleteCurrentAnchor(set) == DeleteResult::Deleted;
}

} // namespace

int appendAnchor(ContourSet& set, View view, float x, float y)
{
    if (!set.root) {
        Anchor* a = makeAnchor(view, x, y);
        set.root = a;
        set.anchorCount = 0;
        adopt(set, a);
        return 1;
    }
    Anchor* c = set.current;
    // A current anchor with both next and branch has no free link; one with only next takes the
    // new anchor as its branch.
    if (!c || (c->next && c->branch))
        return 0;
    Anchor* a = makeAnchor(view, x, y);
    a->prev = c;
    if (!c->next) {
        c->next = a;
        // The chain grows past its closing point and is open again.
        c->joinTo = nullptr;
    } else {
        c->branch = a;
    }
    adopt(set, a);
    return 1;
}

int insertAnchor(ContourSet& set, View view, float x, float y)
{
    Anchor* c = set.current;
    if (!c)
        return 0;
    Anchor* a = makeAnchor(view, x, y);
    a->prev = c;
    // The new anchor is spliced into the link current uses, next before branch, so a branch-only
    // current gets it ahead of its branch chain.
    if (c->next) {
        a->next = c->next;
        c->next->prev = a;
        c->next = a;
    } else if (c->branch) {
        a->next = c->branch;
        c->branch->prev = a;
        c->branch = a;
    } else {
        c->next = a;
        // The closing link moves along, so a closed chain stays closed.
        a->joinTo = c->joinTo;
        c->joinTo = nullptr;
    }
    adopt(set, a);
    return 1;
}

int deleteCurrentAnchor(ContourSet& set)
{
    Anchor* a = set.current;
    if (!a)
        return DeleteResult::NoCurrent;
    if (a->next && a->branch)
        return DeleteResult::HasBranch;
    set.current = a->prev;
    // Since an anchor with both next and branch was refused above, at most one is set, and it
    // takes the removed anchor's place in its parent's link, or as root.
    Anchor* successor = a->next ? a->next : a->branch;
    Anchor* p = a->prev;
    if (p) {
        if (p->next == a)
            p->next = successor;
        else
            p->branch = successor;
    } else {
        set.root = successor;
    }
    if (successor)
        successor->prev = p;
    // Closing links into the removed anchor are cut, so the chains they closed are open again.
    forEachPreOrder(set.root, [a](Anchor* other) {
        if (other->joinTo == a)
            other->joinTo = nullptr;
    });
    // Nothing may keep pointing at the freed anchor.
    unselectAnchor(set, a);
    if (set.previous == a)
        set.previous = nullptr;
    delete a;
    --set.anchorCount;
    return DeleteResult::Deleted;
}

Anchor* findAnchorInBox(Anchor* first, float x, float y, float w, float h, View view)
{
    Anchor* found = nullptr;
    forEachPreOrder(first, [&](Anchor* a) {
        if (!found && inBox(a, x, y, w, h, view))
            found = a;
    });
    return found;
}

int selectAnchorAt(ContourSet& set, View view, float x, float y, float zoom)
{
    if (!(zoom > 0))
        return 0;
    // Half the side of a hit box that is 16 screen pixels at any zoom.
    const float e = 8.0f / zoom;
    // Example: at zoom 2, e is 4 and the box is 8 image pixels wide.
    Anchor* a = findAnchorInBox(set.root, x - e, y - e, 2 * e, 2 * e, view);
    if (!a)
        return 0;
    set.previous = set.current;
    set.current = a;
    // The global offset follows the picked anchor, so anchors drawn next take its depth.
    currentOffset = a->sideX - a->frontX;
    return 1;
}

void translateAll(ContourSet& set, View view, float dx, float dy)
{
    forEachPreOrder(set.root, [&](Anchor* a) {
        chosenX(a, view) += dx;
        chosenY(a, view) += dy;
    });
}

void moveCurrentAnchor(ContourSet& set, float dx, float dy)
{
    Anchor* a = set.current;
    if (!a)
        return;
    a->frontX += dx;
    a->frontY += dy;
    a->sideX += dx;
    a->sideY += dy;
}

void shiftCurrentOffset(ContourSet& set, float dx)
{
    Anchor* a = set.current;
    if (!a)
        return;
    a->sideX += dx;
    // At the end of a chain the next anchor drawn continues with this offset.
    if (!a->next && !a->branch)
        currentOffset = a->sideX - a->frontX;
}

void toggleSelection(ContourSet& set, Anchor* anchor)
{
    if (!anchor || set.selectedCount >= ContourSet::kMaxSelected)
        return;
    if (isSelected(set, anchor))
        unselectAnchor(set, anchor);
    else
        set.selected[set.selectedCount++] = anchor;
}

void toggleSelectionInBox(ContourSet& set, float x, float y, float w, float h, View view)
{
    forEachBranchFirst(set.root, [&](Anchor* a) {
        if (inBox(a, x, y, w, h, view))
            toggleSelection(set, a);
    });
}

void rampOffsets(ContourSet& set, float dx)
{
    const int n = set.selectedCount;
    // With three or more, the ramp runs across the selection's bounding box toward the edge the
    // current anchor lies near; with no edge near (mode 0) every selected anchor shifts by the
    // full dx.
    if (n >= 3) {
        Anchor* cur = set.current;
        // The current anchor joins the ramp; one already selected is not
        // entered a second time (it would be shifted twice).
        if (cur && !isSelected(set, cur) && set.selectedCount < ContourSet::kMaxSelected)
            set.selected[set.selectedCount++] = cur;
        Bounds b;
        for (int i = 0; i < set.selectedCount; ++i)
            b.add(set.selected[i]);
        const float w = b.width(), h = b.height();
        const int mode = cur ? rampMode(cur, b.minX, b.maxX, b.minY, b.maxY, w, h) : 0;
        for (int i = 0; i < set.selectedCount; ++i) {
            Anchor* a = set.selected[i];
            a->sideX += rampShift(a, mode, dx, b.minX, b.maxX, b.minY, b.maxY, w, h);
        }
    } else if (n == 2) {
        Anchor* s0 = set.selected[0];
        Anchor* s1 = set.selected[1];
        // With two, the ramp runs along the line from the first selected anchor to the second and
        // covers every anchor in the set. Example: s0 at sideX 10 and s1 at 30 with a smaller y
        // difference: an anchor at 20 moves dx/2, s1 moves dx, and s0, skipped below, stays.
        const float ddx = s1->sideX - s0->sideX, ddy = s1->sideY - s0->sideY;
        // Two anchors at the same side position give no direction to ramp along.
        if (ddx == 0 && ddy == 0)
            return;
        const bool alongX = std::abs(ddy) < std::abs(ddx);
        const float s0x = s0->sideX, s0y = s0->sideY;
        forEachBranchFirst(set.root, [&](Anchor* a) {
            if (a == s0)
                return;
            a->sideX += alongX ? dx * (a->sideX - s0x) / ddx : dx * (a->sideY - s0y) / ddy;
        });
    } else if (n == 1) {
        // With one, the box spans the main chain only (next links from root) while the shift
        // covers every anchor; a selected anchor near no edge of that box changes nothing.
        Bounds b;
        for (Anchor* a = set.root; a; a = a->next)
            b.add(a);
        if (!b.any)
            return;
        const float w = b.width(), h = b.height();
        const int mode = rampMode(set.selected[0], b.minX, b.maxX, b.minY, b.maxY, w, h);
        if (mode == 0)
            return;
        forEachBranchFirst(set.root, [&](Anchor* a) {
            a->sideX += rampShift(a, mode, dx, b.minX, b.maxX, b.minY, b.maxY, w, h);
        });
    }
}

void resetOffsets(ContourSet& set)
{
    currentOffset = 0.0f;
    forEachBranchFirst(set.root, [](Anchor* a) {
        a->sideX = a->frontX;
        a->sideY = a->frontY;
    });
}

void straightenLastSegment(ContourSet& set)
{
    Anchor* c = set.current;
    if (!c || !c->prev)
        return;
    const float px = c->prev->frontX, py = c->prev->frontY;
    const float cx = c->frontX, cy = c->frontY;
    // After the deletion prev is current again, so the appends below grow the chain from it; a
    // refused deletion leaves the set untouched.
    if (deleteCurrentAnchor(set) != DeleteResult::Deleted)
        return;
    const float dx = cx - px, dy = cy - py;
    const float length = std::sqrt(dx * dx + dy * dy);
    auto put = [&](float t) { appendAnchor(set, View::Front, px + dx * t / length, py + dy * t / length); };
    // Anchors 20 and 50 pixels from each end and every 200 pixels between
    // keep the spline straight along the stroke and tight at its ends.
    if (std::isfinite(length)) {
        // Example: length 600 puts anchors at 20, 50, 250, 450, 550 and 580, then the end at 600;
        // a length of 20 or less adds none between the ends, so length 0 is never divided by.
        float m = 0;
        if (length > 20) {
            put(20);
            m = 20;
        }
        if (length > 80) {
            put(50);
            m = 50;
        }
        // A stroke longer than any picture could hold ends its row of
        // anchors here rather than filling memory.
        constexpr int kMaxSteps = 10000;
        for (int steps = 0; length - m > 250 && steps < kMaxSteps; ++steps) {
            m += 200;
            put(m);
        }
        if (length - m > 50) {
            m = std::trunc(length - 50);
            put(m);
        }
        if (length - m > 20)
            put(std::trunc(length - 20));
    }
    appendAnchor(set, View::Front, cx, cy);
}

void makeRectangle(ContourSet& set)
{
    Anchor* c = set.current;
    if (!c || !c->prev)
        return;
    const float a = c->prev->frontX, b = c->prev->frontY;
    const float cc = c->frontX, d = c->frontY;
    if (!deleteCorners(set))
        return;
    appendAnchor(set, View::Front, a, b);
    appendAnchor(set, View::Front, cc, b);
    straightenLastSegment(set);
    appendAnchor(set, View::Front, cc, d);
    straightenLastSegment(set);
    appendAnchor(set, View::Front, a, d);
    straightenLastSegment(set);
    appendAnchor(set, View::Front, a, b);
    straightenLastSegment(set);
    deleteCurrentAnchor(set);   // the duplicate of the first corner
    // The corners move 2 pixels (inward when (a, b) is the top-left one).
    const struct { float x, y, dx, dy; } corners[] = {
        {a, b, +2, +2}, {a, d, +2, -2}, {cc, b, -2, +2}, {cc, d, -2, -2}};
    // Each corner is picked at zoom 1, so within 8 pixels of where it was placed, and then nudged
    // 2 pixels on each axis.
    for (const auto& k : corners) {
        selectAnchorAt(set, View::Front, k.x, k.y, 1.0f);
        moveCurrentAnchor(set, k.dx, k.dy);
    }
    if (set.current)
        set.current->joinTo = set.root;
}

void makeEllipse(ContourSet& set)
{
    Anchor* c = set.current;
    if (!c || !c->prev)
        return;
    const float a = c->prev->frontX, b = c->prev->frontY;
    const float cc = c->frontX, d = c->frontY;
    if (!deleteCorners(set))
        return;
    // l and m are the half sizes of the box. Example: corners (0, 0) and (100, 60) give centre
    // (50, 30), l 50 and m 30, and twelve anchors every 30 degrees starting at (100, 30).
    const float l = (cc - a) * 0.5f, m = (d - b) * 0.5f;
    constexpr double kPi = 3.14159265358979323846;
    for (int degrees = 0; degrees < 360; degrees += 30) {
        const double theta = degrees * kPi / 180.0;
        appendAnchor(set, View::Front, float(a + l + l * std::cos(theta)), float(b + m + m * std::sin(theta)));
    }
    if (set.current)
        set.current->joinTo = set.root;
}

void traceOutline(ContourSet& set, const QImage& bitmap, int originX, int originY, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    // Only 32-bit ARGB bitmaps are read; any other format gives bw and bh of 0, so no pixel counts
    // as set and the rectangle fallback is used.
    const bool readable = !bitmap.isNull() && bitmap.format() == QImage::Format_ARGB32;
    const int bw = readable ? std::min(w, bitmap.width()) : 0;
    const int bh = readable ? std::min(h, bitmap.height()) : 0;
    const uchar* bits = readable ? bitmap.constBits() : nullptr;
    const qsizetype stride = bitmap.bytesPerLine();
    auto isSet = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= bw || y >= bh)
            return false;
        return (reinterpret_cast<const uint32_t*>(bits + y * stride)[x] >> 24) != 0;
    };

    int64_t firstSet = -1;
    for (int y = 0; y < bh && firstSet < 0; ++y)
        for (int x = 0; x < bw; ++x)
            if (isSet(x, y)) {
                // firstSet indexes the w x h frame row by row; the trace starts at the next index,
                // which is the following column, or the first column of the next row when the set
                // pixel ends its row.
                firstSet = int64_t(y) * w + x;
                break;
            }

    // An outline that does not close within w x h steps (or has nothing to
    // go round) is replaced by the rectangle around the whole bitmap.
    bool closed = false;
    if (firstSet >= 0) {
        const int64_t x0 = (firstSet + 1) % w, y0 = (firstSet + 1) / w;
        currentOffset = 0.0f;
        appendAnchor(set, View::Front, float(originX + x0), float(originY + y0));
        // The eight neighbour offsets, clockwise from the upper-left one with y growing downward;
        // d 3 is right.
        static const int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
        static const int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
        int64_t x = x0, y = y0;
        int d = 3, s = 0;
        bool passedStart = false;
        const int64_t maxSteps = int64_t(w) * h;
        for (int64_t step = 0; step < maxSteps; ++step) {
            for (int tries = 0; tries < 8; ++tries) {
                if (isSet(x + kDx[d], y + kDy[d])) {
                    x += kDx[d];
                    y += kDy[d];
                    // After a move the search restarts behind it: d 3 or 4 becomes 2, d 5 becomes
                    // 4, d 0 becomes 6.
                    d = d == 0 ? 6 : 2 * ((d - 1) / 2);
                    break;
                }
                d = (d + 1) % 8;
            }
            if (++s == 32) {
                appendAnchor(set, View::Front, float(originX + x), float(originY + y));
                s = 0;
            }
            // The start window runs from x0 - 1 to x0 + 1 and from y0 to y0 + 1; the first entry
            // into it only sets passedStart, and the second ends the trace as closed.
            if (x0 - 1 <= x && x <= x0 + 1 && y0 <= y && y <= y0 + 1) {
                if (passedStart) {
                    closed = true;
                    break;
                }
                passedStart = true;
            }
        }
        if (closed && set.current)
            set.current->joinTo = set.root;
    }
    // Three anchors or fewer count as no usable outline. The fallback's two corners are the
    // bitmap's top-left and bottom-right pixels, which makeRectangle turns into a four-sided
    // contour.
    if (!closed || set.anchorCount <= 3) {
        clearContour(set);
        appendAnchor(set, View::Front, float(originX), float(originY));
        appendAnchor(set, View::Front, float(originX + w - 1), float(originY + h - 1));
        makeRectangle(set);
    }
}

int classifyContour(const ContourSet& set, const QImage& image)
{
    return classifyContour(set, image.width(), image.height());
}

int classifyContour(const ContourSet& set, int width, int height)
{
    const Anchor* root = set.root;
    if (!root)
        return ContourClass::None;
    const Anchor* last = root;
    // Any joinTo on the main chain makes it a region, whatever the rest of its shape.
    for (const Anchor* a = root; a; a = a->next) {
        if (a->joinTo)
            return ContourClass::Region;
        last = a;
    }
    // Example: width 400 gives 100 and 300, so a left edge starts at front x below 100 on row 0
    // and ends at front y height - 1.
    const int quarter = width / 4, threeQuarters = 3 * width / 4;
    const float bottom = float(height - 1);

    int result = ContourClass::None;
    if (root->frontX < quarter && root->frontY == 0) {
        // The loop stops before the last anchor, so only the anchors before it are held to the
        // quarter, in both views.
        for (const Anchor* a = root; a->next; a = a->next)
            if (a->frontX > quarter || a->sideX > quarter)
                return ContourClass::None;
        result = last->frontY == bottom ? ContourClass::LeftEdge : ContourClass::None;
    }
    // The right-edge test runs second, and its result replaces a left-edge one.
    if (root->sideX > threeQuarters && root->sideY == 0) {
        for (const Anchor* a = root; a->next; a = a->next)
            if (a->frontX < threeQuarters || a->sideX < threeQuarters)
                return ContourClass::None;
        return last->sideY == bottom ? ContourClass::RightEdge : ContourClass::None;
    }
    return result;
}
