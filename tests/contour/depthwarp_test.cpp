#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "contour/depthwarp.h"
#include "contour/separation.h"
#include "contourfixture.h"
#include "model/vemodoc.h"

using fixture::add;
using fixture::chain;
using fixture::px;

namespace {

std::map<int, std::vector<Span>> byRow(const std::vector<Span>& spans)
{
    std::map<int, std::vector<Span>> rows;
    for (const Span& s : spans)
        rows[s.y].push_back(s);
    return rows;
}

// Spans come in row order and left to right within a row.
void expectOrdered(const std::vector<Span>& spans)
{
    for (size_t i = 1; i < spans.size(); ++i) {
        const bool ordered = spans[i - 1].y < spans[i].y || (spans[i - 1].y == spans[i].y && spans[i - 1].x < spans[i].x);
        EXPECT_TRUE(ordered) << "span " << i;
    }
}

Anchor* findFront(const ContourSet& set, float x, float y)
{
    for (Anchor* a : fixture::preOrder(set))
        if (a->frontX == x && a->frontY == y)
            return a;
    return nullptr;
}

// A main rectangle from (10, 20) to (100, 180) without offsets and a
// branch hanging from its top edge at x = branchX, running straight down;
// the branch's side positions lie at sideX.
void rectangleWithBranch(ContourSet& set, float branchX, float sideX)
{
    fixture::rectangle(set, 10, 20, 100, 180, 0);
    Anchor* top = findFront(set, branchX, 20);
    ASSERT_NE(top, nullptr);
    std::vector<fixture::Pos> down;
    for (float y = 40; y <= 160; y += 40)
        down.push_back({branchX, y, sideX, y});
    Anchor* first = add(set, top, down.front());
    ASSERT_EQ(top->branch, first);
    chain(set, first, std::vector<fixture::Pos>(down.begin() + 1, down.end()));
}

struct Separated {
    std::unique_ptr<Layer> owner;
    std::unique_ptr<Layer> layer;
};

// A region sub-layer of a pattern owner, separated.
Separated separated(int w, int h, const std::function<void(ContourSet&)>& draw)
{
    Separated s{std::unique_ptr<Layer>(fixture::owner(fixture::pattern(w, h))), std::make_unique<Layer>()};
    s.layer->kind = LayerKind::Region;
    s.layer->ownerName = s.owner->name;
    s.layer->contour = std::make_unique<ContourSet>();
    draw(*s.layer->contour);
    CVemoDoc::insertSubLayerFront(s.owner.get(), s.layer.get());
    EXPECT_EQ(separateLayer(*s.layer, *s.owner), SeparateResult::Separated);
    return s;
}

TEST(BuildSpans, RectangleWithoutOffsetsGivesZeroShifts)
{
    ContourSet set;
    fixture::rectangle(set, 20, 10, 100, 70, 0);
    const std::vector<Span> spans = buildSpans(set, 128, 96);
    ASSERT_FALSE(spans.empty());
    expectOrdered(spans);
    for (const Span& s : spans)
        EXPECT_EQ(s.shift, 0);
    auto rows = byRow(spans);
    // Every row the contour crosses has spans, from its top to its bottom.
    EXPECT_EQ(int(rows.size()), rows.rbegin()->first - rows.begin()->first + 1);
    EXPECT_LE(rows.begin()->first, 10);
    EXPECT_GE(rows.rbegin()->first, 70);
    for (int y = 30; y <= 50; ++y)
        EXPECT_EQ(rows[y], (std::vector<Span>{{20, y, 0}, {100, y, 0}})) << y;
}

TEST(BuildSpans, SideCurveMovedRightGivesThatShiftEverywhere)
{
    ContourSet set;
    fixture::rectangle(set, 20, 10, 100, 70, 10);
    const std::vector<Span> spans = buildSpans(set, 128, 96);
    ASSERT_GT(spans.size(), 100u);
    for (const Span& s : spans)
        EXPECT_EQ(s.shift, 10) << s.x << "," << s.y;
    int rightmost = 0;
    for (const Span& s : spans)
        rightmost = std::max(rightmost, s.x);
    const Box box = spanBoxOf(spans);
    EXPECT_EQ(box.x + box.w - 1, rightmost + 10);
}

TEST(BuildSpans, BranchCrossingsPairUpByTheFourToOneTest)
{
    // A branch hangs straight down from the top edge of a main rectangle
    // from x = 10 to 100 without offsets; its side curve lies at sideX. In
    // the rows the branch crosses, front has three crossings.
    struct Case {
        const char* what;
        float branchX, sideX;
        std::vector<std::pair<int, int>> spans;   // x and shift, left to right
    } const cases[] = {
        {"a branch moved right gives three spans in a row", 50, 60, {{10, 0}, {50, 10}, {100, 0}}},
        // The side curve runs on the main curve's right edge: two side
        // crossings against three in front. 4 (30 - 10) < (100 - 10): the
        // branch's front crossing lies much nearer the first crossing than
        // the side crossing does, so it has no partner and is dropped.
        {"fewer side crossings drop a front crossing", 30, 100, {{10, 0}, {100, 0}}},
        // (50 - 10) < 100 - 4 (10 + 0): the side crossing at 100 has no
        // partner and is dropped; with no side crossing left the pairing goes
        // on (rather than dropping the same nothing for ever).
        {"a side crossing without partner is dropped once", 50, 100, {{10, 0}, {50, 51}, {100, 2}}},
    };
    for (const Case& c : cases) {
        ContourSet set;
        rectangleWithBranch(set, c.branchX, c.sideX);
        const auto rows = byRow(buildSpans(set, 128, 200));
        for (int y = 90; y <= 110; ++y) {
            std::vector<Span> expected;
            for (const auto& [x, shift] : c.spans)
                expected.push_back({x, y, shift});
            ASSERT_TRUE(rows.count(y)) << c.what << ", row " << y;
            EXPECT_EQ(rows.at(y), expected) << c.what << ", row " << y;
        }
    }
}

TEST(BuildSpans, NothingToDrawGivesNoSpans)
{
    ContourSet empty;
    EXPECT_TRUE(buildSpans(empty, 64, 64).empty());
    ContourSet single;
    add(single, nullptr, {10, 10, 10, 10});
    EXPECT_TRUE(buildSpans(single, 64, 64).empty());
    bool outOfMemory = true;
    EXPECT_TRUE(buildSpans(single, 0, 64, &outOfMemory).empty());
    EXPECT_FALSE(outOfMemory);
}

TEST(SpanBox, CoversEveryCrossingAndItsPartner)
{
    EXPECT_EQ(spanBoxOf({{10, 5, 4}, {30, 5, -25}, {12, 9, 0}}), (Box{5, 5, 26, 5}));
    EXPECT_EQ(spanBoxOf({}), Box{});
    // Right and bottom take 0 into account.
    EXPECT_EQ(spanBoxOf({{-10, -4, -2}}), (Box{-12, -4, 13, 5}));
    EXPECT_TRUE(boxInside({2, 2, 3, 3}, {0, 0, 5, 5}));
    EXPECT_FALSE(boxInside({2, 2, 4, 3}, {0, 0, 5, 5}));
    EXPECT_EQ(boxUnion({0, 0, 2, 2}, {5, -1, 1, 1}), (Box{0, -1, 6, 3}));
}

TEST(ResampleRun, LaysSourcePixelsOutByScale)
{
    const QRgb a = 0xFF102030, b = 0xFF405060, c = 0xFF708090, d = 0xFFA0B0C0;
    const QRgb src[4] = {a, b, c, d};
    struct Case {
        const char* what;
        float pos, scale;
        int from, to;
        bool first;
        std::vector<QRgb> expected;
        float end;
    };
    const Case cases[] = {
        {"copy", 1, 1, 0, 2, true, {0, a, b, 0, 0, 0}, 3},
        {"double", 0, 2, 0, 2, true, {a, a, b, b, 0, 0}, 4},
        {"halve", 0, 0.5f, 0, 4, true, {0xFF283848, 0xFF8898A8, 0, 0, 0, 0}, 2},
        // Half a pixel in: the first pixel keeps its colour at half alpha,
        // the last partial one is just weighted.
        {"half pixel", 0.5f, 1, 0, 1, true, {0x7F102030, 0x7F081018, 0, 0, 0, 0}, 1.5f},
        {"not first", 0.5f, 1, 0, 1, false, {0x7F081018, 0x7F081018, 0, 0, 0, 0}, 1.5f},
        // Nothing is written outside the row; columns beyond the source read as transparent.
        {"clipped right", 4, 1, 0, 4, true, {0, 0, 0, 0, a, b}, 6},
        {"clipped left", -2, 1, 0, 4, true, {c, d, 0, 0, 0, 0}, 2},
        {"beyond source", 3, 1, 2, 6, true, {0, 0, 0, c, d, 0}, 6},
        {"empty run", 1, 1, 2, 2, true, {0, 0, 0, 0, 0, 0}, 1},
        {"no width", 1, 0, 0, 4, true, {0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& t : cases) {
        QRgb dst[6] = {0, 0, 0, 0, 0, 0};
        EXPECT_FLOAT_EQ(resampleRun(dst, t.pos, 6, src, 4, t.from, t.to, t.scale, t.first), t.end) << t.what;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dst[i], t.expected[i]) << t.what << " column " << i;
    }
}

TEST(Warp, FrameKOfNMovesTheRegionByItsShare)
{
    const Separated s = separated(140, 96, [](ContourSet& set) { fixture::rectangle(set, 20, 10, 100, 70, 10); });
    const Layer& layer = *s.layer;
    const Box box = spanBoxOf(layer.spans);
    ASSERT_LE(box.x, 20);   // the spline rounds the corners a little outward
    for (int k : {0, 3, 10}) {
        const QImage frame = renderLayerFrame(*s.owner, layer, k, 10);
        ASSERT_EQ(frame.width(), box.w);
        ASSERT_EQ(frame.height(), box.h);
        for (int y = 30; y <= 50; ++y) {
            const int row = y - int(box.y);
            for (int x = 20; x < 100; ++x)
                ASSERT_EQ(px(frame, x - int(box.x) + k, row), px(layer.leftImage, x - int(box.x), row))
                    << "frame " << k << " at " << x << "," << y;
            EXPECT_EQ(px(frame, 20 - int(box.x) + k - 1, row), 0u);
            EXPECT_EQ(px(frame, 100 - int(box.x) + k, row), 0u);
        }
    }
    // The last frame is the right image; a single frame is undisplaced.
    EXPECT_EQ(renderLayerFrame(*s.owner, layer, 10, 10), layer.rightImage);
    EXPECT_EQ(renderLayerFrame(*s.owner, layer, 0, 0), renderLayerFrame(*s.owner, layer, 0, 10));

    // A third of the way: the row's weight moves by 10 / 3 pixels.
    auto centre = [&](const QImage& image, int row) {
        double sum = 0, weighted = 0;
        for (int x = 0; x < image.width(); ++x) {
            const double alpha = px(image, x, row) >> 24;
            sum += alpha;
            weighted += alpha * x;
        }
        return weighted / sum;
    };
    const QImage third = renderLayerFrame(*s.owner, layer, 1, 3);
    const QImage still = renderLayerFrame(*s.owner, layer, 0, 3);
    EXPECT_NEAR(centre(third, 30) - centre(still, 30), 10.0 / 3, 0.05);
}

TEST(Warp, BranchSegmentsStretchIndependently)
{
    const Separated s = separated(128, 200, [](ContourSet& set) { rectangleWithBranch(set, 50, 60); });
    const QImage right = renderLayerFrame(*s.owner, *s.layer, 1, 1);
    const Box box = spanBoxOf(s.layer->spans);
    // Red holds the source column. Left of the branch the picture stretches
    // by 1 + 10/41, right of it it shrinks by 1 - 10/51.
    auto sourceColumnAt = [&](int x) { return int(qRed(px(right, x - int(box.x), 100))); };
    EXPECT_NEAR(sourceColumnAt(10), 10, 1);
    EXPECT_NEAR(sourceColumnAt(45), 10 + 35 / (1 + 10 / 41.0), 1);
    EXPECT_NEAR(sourceColumnAt(60), 50, 1);
    EXPECT_NEAR(sourceColumnAt(80), 50 + 20 / (1 - 10 / 51.0), 1);
    EXPECT_NEAR(sourceColumnAt(99), 99, 1);
    EXPECT_EQ(px(right, 100 - int(box.x), 100), 0u);
}

TEST(Warp, NoFrameWithoutSpansOrOutsideTheOwner)
{
    std::unique_ptr<Layer> owner(fixture::owner(fixture::pattern(64, 48)));
    Layer layer;
    layer.kind = LayerKind::Region;
    layer.leftImage = fixture::pattern(20, 10);
    EXPECT_TRUE(renderLayerFrame(*owner, layer, 1, 2).isNull());
    layer.spans = {{10, 0, 0}, {29, 0, 0}, {10, 9, 0}, {29, 9, 40}};   // 29 + 40 is beyond 64
    EXPECT_TRUE(renderLayerFrame(*owner, layer, 1, 2).isNull());
    layer.spans.back().shift = 0;
    EXPECT_EQ(renderLayerFrame(*owner, layer, 1, 2).size(), QSize(20, 10));

    // A PSD layer's frame also covers its own pixels beyond the spans.
    layer.kind = LayerKind::PsdLayer;
    layer.x = owner->x + 0.05f;   // 5 owner pixels in
    layer.y = owner->y;
    layer.leftImage = fixture::pattern(50, 12);
    EXPECT_EQ(renderLayerFrame(*owner, layer, 1, 2).size(), QSize(50, 12));
}

TEST(Warp, LeftStripSlidesInFromTheLeft)
{
    std::unique_ptr<Layer> owner(fixture::owner(fixture::pattern(400, 60)));
    Layer layer;
    layer.kind = LayerKind::LeftStrip;
    layer.ownerName = owner->name;
    layer.contour = std::make_unique<ContourSet>();
    Anchor* top = add(*layer.contour, nullptr, {40, 0, 60, 0});
    chain(*layer.contour, top, {{40, 20, 60, 20}, {40, 40, 60, 40}, {40, 59, 60, 59}});
    ASSERT_EQ(classifyContour(*layer.contour, owner->leftImage), ContourClass::LeftEdge);
    CVemoDoc::insertSubLayerFront(owner.get(), &layer);
    ASSERT_EQ(separateLayer(layer, *owner), SeparateResult::Separated);
    ASSERT_EQ(layer.spanCount(), 60);
    const QImage& strip = layer.rightImage;
    ASSERT_EQ(strip.width(), 21);

    EXPECT_EQ(renderLayerFrame(*owner, layer, 3, 3), strip);
    const QImage start = renderLayerFrame(*owner, layer, 0, 3);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(px(start, x, y), 0u);
    // A third of the way in, the strip's last third shows (columns 0 to
    // 6.67), and the column at the edge holds the strip pixels that cover
    // it, not a pile-up of all the pixels left of it.
    const QImage third = renderLayerFrame(*owner, layer, 1, 3);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(px(third, x, y) >> 24, 255u) << x << "," << y;
        EXPECT_EQ(px(third, 7, y), 0u);
        EXPECT_NEAR(qRed(px(third, 0, y)), qRed(px(strip, 13, y)), 1) << y;
        EXPECT_NEAR(qRed(px(third, 3, y)), qRed(px(strip, 16, y)), 1) << y;
    }
    layer.contour.reset();
    owner->firstChild = nullptr;
}

} // namespace
