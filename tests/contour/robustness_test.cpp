// Random contour sets, however odd (self-crossing, anchors far outside the
// picture, hundreds selected), through every operation: nothing may crash
// or hang, and the set's invariants hold after every step. Meant to run
// under AddressSanitizer as well.

#include <gtest/gtest.h>

#include <QtGlobal>

#include <functional>
#include <memory>
#include <random>
#include <unordered_set>

#include "contour/contourops.h"
#include "contour/depthwarp.h"
#include "contour/separation.h"
#include "contourfixture.h"
#include "model/vemodoc.h"

namespace {

// Picture size that random coordinates aim at and that every span from buildSpans must lie inside.
constexpr int kWidth = 96, kHeight = 64;

// Seeded wrapper around mt19937, so a seed always replays the same run; every draw advances the
// engine, so the order of draws inside the edits fixes what each later step sees.
class Random {
public:
    explicit Random(uint32_t seed) : m_engine(seed) {}
    // Yields 0 to n-1 inclusive; callers pass n of at least 1, which is why anyAnchor checks for
    // an empty set and randomBitmap uses std::max(1, w / 2).
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_engine); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_engine); }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_engine); }
    // Mostly on or near the picture, sometimes on its edges, sometimes far away.
    float coordinate(int extent)
    {
        // One draw in ten lands anywhere in plus or minus 1e7, one in ten on an edge value, and
        // the rest in [-20, extent + 20] rounded to half pixels; for example, 37.3 doubles to
        // 74.6, rounds to 75 and halves to 37.5.
        switch (below(10)) {
        case 0: return uniform(-1e7f, 1e7f);
        // Returns 0 one time in three, otherwise extent - 1 or extent equally; the nested below(2)
        // draws only when the first draw is not 0.
        case 1: return float(below(3) == 0 ? 0 : below(2) == 0 ? extent - 1 : extent);
        default: return std::round(uniform(-20, float(extent + 20)) * 2) / 2;
        }
    }
    View view() { return chance(0.5) ? View::Front : View::Side; }

private:
    std::mt19937 m_engine;
};

std::vector<Anchor*> anchorsOf(const ContourSet& set)
{
    return fixture::preOrder(set);
}

// ASSERT failures return from this helper only, so the caller checks HasFatalFailure; `after`
// names the edit that broke the set.
void expectInvariants(const ContourSet& set, const char* after)
{
    const std::vector<Anchor*> all = anchorsOf(set);
    const std::unordered_set<const Anchor*> live(all.begin(), all.end());
    // The stored count must equal the number of anchors reachable from the root.
    ASSERT_EQ(set.anchorCount, int(all.size())) << after;
    std::unordered_set<int> ids;
    for (const Anchor* a : all) {
        ASSERT_TRUE(ids.insert(a->id).second) << after;
        ASSERT_LT(a->id, set.nextId) << after;
        // Both kinds of child, next and branch, must point their prev back at the parent.
        if (a->next)
            ASSERT_EQ(a->next->prev, a) << after;
        if (a->branch)
            ASSERT_EQ(a->branch->prev, a) << after;
        // joinTo, current, previous and each selection entry may only point at anchors still in
        // the tree, which catches dangling pointers left by deletes.
        ASSERT_TRUE(!a->joinTo || live.count(a->joinTo)) << after;
    }
    if (set.root)
        ASSERT_EQ(set.root->prev, nullptr) << after;
    ASSERT_TRUE(!set.current || live.count(set.current)) << after;
    ASSERT_TRUE(!set.previous || live.count(set.previous)) << after;
    ASSERT_GE(set.selectedCount, 0);
    ASSERT_LE(set.selectedCount, ContourSet::kMaxSelected);
    std::unordered_set<const Anchor*> selected;
    for (int i = 0; i < set.selectedCount; ++i) {
        ASSERT_TRUE(live.count(set.selected[i])) << after;
        ASSERT_TRUE(selected.insert(set.selected[i]).second) << after;
    }
}

// Returns nullptr on an empty set without drawing, so callers such as toggleSelection and the join
// edit are also fed null.
Anchor* anyAnchor(const ContourSet& set, Random& r)
{
    const std::vector<Anchor*> all = anchorsOf(set);
    return all.empty() ? nullptr : all[size_t(r.below(int(all.size())))];
}

// Paints zero to three discs, each with a random centre and a radius up to half the width, in
// random opaque colours; about 5% of the pixels inside a disc are left as created, giving holes
// for the tracer.
QImage randomBitmap(Random& r, int w, int h)
{
    QImage image = img::create(w, h);
    const int blobs = r.below(4);
    for (int b = 0; b < blobs; ++b) {
        const int cx = r.below(w), cy = r.below(h), rad = 1 + r.below(std::max(1, w / 2));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad && !r.chance(0.05))
                    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = 0xFF000000u | uint32_t(r.below(1 << 24));
    }
    return image;
}

// One random editing step; returns its name for the failure message.
const char* randomEdit(ContourSet& set, Random& r)
{
    // Append takes cases 0 to 2, so it is three times as likely as any other edit; clear fires
    // only one time in five within its case, and trace only 30% of the time within its case.
    switch (r.below(20)) {
    case 0:
    case 1:
    case 2:
        appendAnchor(set, r.view(), r.coordinate(kWidth), r.coordinate(kHeight));
        return "append";
    case 3:
        insertAnchor(set, r.view(), r.coordinate(kWidth), r.coordinate(kHeight));
        return "insert";
    case 4:
        deleteCurrentAnchor(set);
        return "delete";
    case 5:
        selectAnchorAt(set, r.view(), r.coordinate(kWidth), r.coordinate(kHeight), r.uniform(0.05f, 4));
        return "select";
    case 6:
        // May set current to nullptr on an empty set, so later edits also run with no current
        // anchor.
        set.current = anyAnchor(set, r);
        return "pick current";
    case 7:
        if (set.current)
            set.current->joinTo = r.chance(0.7) ? set.root : anyAnchor(set, r);
        return "join";
    case 8:
        translateAll(set, r.view(), r.uniform(-30, 30), r.uniform(-30, 30));
        return "translate";
    case 9:
        moveCurrentAnchor(set, r.uniform(-30, 30), r.uniform(-30, 30));
        return "move";
    case 10:
        shiftCurrentOffset(set, r.uniform(-30, 30));
        return "shift offset";
    case 11:
        toggleSelection(set, anyAnchor(set, r));
        return "toggle";
    case 12:
        toggleSelectionInBox(set, r.coordinate(kWidth), r.coordinate(kHeight), r.uniform(0, 200), r.uniform(0, 200),
                             r.view());
        return "toggle box";
    case 13:
        rampOffsets(set, r.uniform(-20, 20));
        return "ramp";
    case 14:
        resetOffsets(set);
        return "reset";
    case 15:
        straightenLastSegment(set);
        return "straighten";
    case 16:
        makeRectangle(set);
        return "rectangle";
    case 17:
        makeEllipse(set);
        return "ellipse";
    case 18:
        if (r.chance(0.2))
            clearContour(set);
        return "clear";
    default:
        if (r.chance(0.3)) {
            clearContour(set);
            const QImage bitmap = randomBitmap(r, 8 + r.below(40), 8 + r.below(30));
            // The bitmap's corner lands between -10 and kWidth - 11, so traced outlines can hang
            // off the picture's edges.
            traceOutline(set, bitmap, r.below(kWidth) - 10, r.below(kHeight) - 10, bitmap.width(), bitmap.height());
        }
        return "trace";
    }
}

// Separates a copy of the set under every layer kind and owner kind, and
// warps a few frames of each result.
void separateEveryWay(const ContourSet& set, Random& r)
{
    // For each owner kind, builds six sub-layers, each holding its own clone of the set, a random
    // small image and a position near the owner. It then separates each one, renders frames 0, 3
    // and 7 of 7, and destroys them.
    for (const uint16_t ownerKind : {LayerKind::Single, LayerKind::Pair}) {
        std::unique_ptr<Layer> owner(fixture::owner(fixture::pattern(kWidth, kHeight), ownerKind,
                                                    ownerKind == LayerKind::Pair ? fixture::pattern(kWidth, kHeight, 9)
                                                                                 : QImage()));
        std::vector<Layer*> subs;
        for (const uint16_t kind : {LayerKind::Region, LayerKind::PsdLayer, LayerKind::LeftStrip,
                                    LayerKind::RightStrip, uint16_t(LayerKind::Region | LayerKind::Edited),
                                    uint16_t(LayerKind::PsdLayer | LayerKind::Edited)}) {
            Layer* layer = CVemoDoc::newLayer();
            layer->kind = kind;
            layer->contour.reset(set.clone());
            layer->leftImage = randomBitmap(r, 1 + r.below(40), 1 + r.below(40));
            layer->x = owner->x + r.uniform(-0.5f, 1.0f);
            layer->y = owner->y + r.uniform(-0.5f, 1.0f);
            CVemoDoc::insertSubLayerFront(owner.get(), layer);
            subs.push_back(layer);
        }
        for (Layer* layer : subs) {
            const int result = separateLayer(*layer, *owner);
            // Any outcome in the result range passes; only crashes, hangs and out-of-range values
            // fail.
            ASSERT_TRUE(result >= SeparateResult::NoRegion && result <= SeparateResult::Separated);
            for (int k : {0, 3, 7})
                renderLayerFrame(*owner, *layer, k, 7);
        }
        for (Layer* layer : subs)
            CVemoDoc::destroyLayer(layer);
        // The sub-layers are already destroyed, so the owner must not keep pointing at the first
        // of them when it is deleted.
        owner->firstChild = nullptr;
    }
}

TEST(ContourRobustness, RandomEditsKeepTheSetSoundAndNeverCrash)
{
    // VEMO_RANDOM_ROUNDS raises the number of random sets for a longer run.
    const int rounds = std::max(60, qEnvironmentVariableIntValue("VEMO_RANDOM_ROUNDS"));
    // Seeds run from 1 upwards and SCOPED_TRACE prints the seed, so a failing run can be replayed
    // alone.
    for (uint32_t seed = 1; seed <= uint32_t(rounds); ++seed) {
        SCOPED_TRACE(seed);
        Random r(seed);
        // Reset before each seed so that runs do not depend on the seeds before them, and reset
        // again after the loop so that later tests start from 0.
        currentOffset = 0;
        ContourSet set;
        for (int step = 0; step < 120; ++step) {
            const char* what = randomEdit(set, r);
            expectInvariants(set, what);
            if (::testing::Test::HasFatalFailure())
                return;
            // A stroke thousands of pixels long leaves thousands of anchors;
            // start afresh rather than carry them through every later step.
            if (set.anchorCount > 1000)
                clearContour(set);
            // At steps 19, 39 and so on (six per seed), the set also goes through span building,
            // classification and separation.
            if (step % 20 == 19) {
                const std::vector<Span> spans = buildSpans(set, kWidth, kHeight);
                for (const Span& s : spans) {
                    ASSERT_GE(s.x, 0);
                    ASSERT_LT(s.x, kWidth);
                    ASSERT_GE(s.y, 0);
                    ASSERT_LT(s.y, kHeight);
                }
                classifyContour(set, kWidth, kHeight);
                separateEveryWay(set, r);
            }
        }
    }
    currentOffset = 0;
}

TEST(ContourRobustness, FourHundredSelectedAndDeepBranches)
{
    // A long chain where every anchor also starts a one-anchor branch, and
    // a chain of branches nested 2000 deep.
    ContourSet set;
    Anchor* a = fixture::add(set, nullptr, {0, 0, 0, 0});
    for (int i = 1; i < 300; ++i) {
        // The first add under an anchor becomes its next and the second becomes its branch, so
        // each chain anchor gets one one-anchor branch.
        Anchor* next = fixture::add(set, a, {float(i % kWidth), float(i % kHeight), float(i % kWidth) + 3, float(i % kHeight)});
        fixture::add(set, a, {float(i % 50), 30, float(i % 50) + 1, 30});
        a = next;
    }
    Anchor* deep = a;
    for (int i = 0; i < 2000; ++i) {
        Anchor* n = fixture::add(set, deep, {float(i % kWidth), float(i % 7), float(i % kWidth), float(i % 7)});
        Anchor* b = fixture::add(set, deep, {float((i * 3) % kWidth), float(i % kHeight), float((i * 3) % kWidth), float(i % kHeight)});
        ASSERT_EQ(deep->next, n);
        // Descending into the branch nests each new pair inside the previous branch, 2000 levels
        // deep.
        deep = b;
    }
    set.root->joinTo = nullptr;
    // Joins whatever anchor the adds left as current back to the root, after clearing any join the
    // root had.
    set.current->joinTo = set.root;
    toggleSelectionInBox(set, -1e9f, -1e9f, 2e9f, 2e9f, View::Side);
    EXPECT_EQ(set.selectedCount, 400);
    rampOffsets(set, 5);
    expectInvariants(set, "setup");
    const std::vector<Span> spans = buildSpans(set, kWidth, kHeight);
    EXPECT_FALSE(spans.empty());
    Random r(7);
    separateEveryWay(set, r);
    // Each pass walks down to a leaf, preferring branch over next, and deletes it, so every delete
    // removes an anchor with no children until the root itself goes.
    while (set.root) {
        set.current = set.root;
        while (set.current->next || set.current->branch)
            set.current = set.current->branch ? set.current->branch : set.current->next;
        ASSERT_EQ(deleteCurrentAnchor(set), DeleteResult::Deleted);
    }
    EXPECT_EQ(set.anchorCount, 0);
    EXPECT_EQ(set.selectedCount, 0);
}

} // namespace
