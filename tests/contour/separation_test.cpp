#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "contour/separation.h"
#include "contourfixture.h"
#include "model/vemodoc.h"

using fixture::add;
using fixture::chain;
using fixture::px;

namespace {

// An owner with its sub-layers; the sub-layers are destroyed with it.
struct Owner {
    explicit Owner(const QImage& left, uint16_t kind = LayerKind::Single, const QImage& right = QImage())
        : layer(fixture::owner(left, kind, right))
    {
    }
    ~Owner()
    {
        for (Layer* sub = layer->firstChild; sub;) {
            Layer* next = sub->next;
            CVemoDoc::destroyLayer(sub);
            sub = next;
        }
    }
    // A new sub-layer at the front of the list, with an empty contour.
    Layer* sub(uint16_t kind = LayerKind::Region)
    {
        Layer* l = CVemoDoc::newLayer();
        l->kind = kind;
        l->ownerName = layer->name;
        l->contour = std::make_unique<ContourSet>();
        CVemoDoc::insertSubLayerFront(layer.get(), l);
        return l;
    }
    std::unique_ptr<Layer> layer;
};

std::map<int, std::vector<Span>> byRow(const std::vector<Span>& spans)
{
    std::map<int, std::vector<Span>> rows;
    for (const Span& s : spans)
        rows[s.y].push_back(s);
    return rows;
}

QImage solid(int w, int h, QRgb colour)
{
    QImage image = img::create(w, h);
    image.fill(colour);
    return image;
}

TEST(Separation, RectangleWithoutOffsetsGivesTheCutOutAsRightImage)
{
    Owner owner(fixture::pattern(140, 96));
    Layer* layer = owner.sub();
    fixture::rectangle(*layer->contour, 20, 10, 100, 70, 0);
    ASSERT_EQ(separateLayer(*layer, *owner.layer), SeparateResult::Separated);
    const Box box = spanBoxOf(layer->spans);
    for (const Span& s : layer->spans)
        EXPECT_EQ(s.shift, 0);

    // The rectangle on the canvas maps the box back through the owner's scale.
    EXPECT_FLOAT_EQ(layer->x, owner.layer->x + box.x / 100.0f);
    EXPECT_FLOAT_EQ(layer->y, owner.layer->y + box.y / 100.0f);
    EXPECT_FLOAT_EQ(layer->width, box.w / 100.0f);
    EXPECT_FLOAT_EQ(layer->height, box.h / 100.0f);
    ASSERT_EQ(layer->leftImage.size(), QSize(int(box.w), int(box.h)));
    ASSERT_EQ(layer->rightImage.size(), layer->leftImage.size());

    // The cut-out is the owner's picture inside the contour, transparent outside.
    const QImage& left = layer->leftImage;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const int ox = x + int(box.x), oy = y + int(box.y);
            const QRgb p = px(left, x, y);
            EXPECT_TRUE(p == 0 || p == px(owner.layer->leftImage, ox, oy)) << ox << "," << oy;
            if (ox > 22 && ox < 98 && oy > 12 && oy < 68)
                EXPECT_NE(p, 0u);
            if (ox < 18 || ox > 102)
                EXPECT_EQ(p, 0u);
        }
    // The right image is the same picture: every row's segment [x_l, x_r)
    // is copied unchanged; only the closing crossing's own column, which
    // the cut-out includes, stays out of it.
    const auto rows = byRow(layer->spans);
    for (int oy = 30; oy <= 50; ++oy) {
        ASSERT_EQ(rows.at(oy).size(), 2u);
        const int y = oy - int(box.y);
        for (int x = 0; x < left.width(); ++x) {
            const int ox = x + int(box.x);
            if (ox == 100)
                EXPECT_EQ(px(layer->rightImage, x, y), 0u);
            else
                EXPECT_EQ(px(layer->rightImage, x, y), px(left, x, y)) << ox << "," << oy;
        }
    }
}

TEST(Separation, OverlapWithAnEarlierRegionReadsTheOwnersRightImage)
{
    for (const bool pair : {true, false}) {
        Owner owner(fixture::pattern(160, 80), pair ? LayerKind::Pair : LayerKind::Single,
                    pair ? fixture::pattern(160, 80, 100) : QImage());
        Layer* earlier = owner.sub();
        fixture::rectangle(*earlier->contour, 20, 10, 80, 70, 0);
        ASSERT_EQ(separateLayer(*earlier, *owner.layer), SeparateResult::Separated);
        Layer* later = owner.sub();   // stands before `earlier`: newest first
        fixture::rectangle(*later->contour, 60, 10, 120, 70, 5);
        ASSERT_EQ(separateLayer(*later, *owner.layer), SeparateResult::Separated);

        const Box box = spanBoxOf(later->spans);
        auto cut = [&](int ox, int oy) { return px(later->leftImage, ox - int(box.x), oy - int(box.y)); };
        const QImage& ownerLeft = owner.layer->leftImage;
        // In the overlap, a pair's right picture, 5 columns further right.
        EXPECT_EQ(cut(70, 40), pair ? px(owner.layer->rightImage, 75, 40) : px(ownerLeft, 70, 40));
        EXPECT_EQ(cut(61, 30), pair ? px(owner.layer->rightImage, 66, 30) : px(ownerLeft, 61, 30));
        // Beyond it, the left picture.
        EXPECT_EQ(cut(100, 40), px(ownerLeft, 100, 40));
        EXPECT_EQ(cut(85, 30), px(ownerLeft, 85, 30));

        // The earlier layer, separated again, sees no region before it.
        ASSERT_EQ(separateLayer(*earlier, *owner.layer), SeparateResult::Separated);
        const Box first = spanBoxOf(earlier->spans);
        EXPECT_EQ(px(earlier->leftImage, 70 - int(first.x), 40 - int(first.y)), px(ownerLeft, 70, 40));
    }
}

TEST(Separation, RefusesMainChainAnchorsAtOrBeyondTheEdge)
{
    struct Case {
        const char* what;
        fixture::Pos bad;
        bool branch;
        int expected;
    };
    // Owner 100 x 60: columns 0..99, rows 0..59.
    const Case cases[] = {
        {"side at the width", {50, 40, 100, 40}, false, SeparateResult::Refused},
        {"front at the width", {100, 40, 99, 40}, false, SeparateResult::Refused},
        {"front at the height", {50, 60, 50, 59}, false, SeparateResult::Refused},
        {"side at the height", {50, 59, 50, 60}, false, SeparateResult::Refused},
        {"branch beyond", {150, 40, 150, 40}, true, SeparateResult::Separated},
    };
    for (const Case& c : cases) {
        Owner owner(fixture::pattern(100, 60));
        Layer* layer = owner.sub();
        const QImage before = solid(5, 5, 0xFF00FF00);
        layer->leftImage = before;
        layer->spans = {{1, 1, 1}};
        layer->x = 7;
        Anchor* root = fixture::rectangle(*layer->contour, 20, 10, 60, 40, 0);
        if (c.branch) {
            add(*layer->contour, root, c.bad);   // root has a next: this starts a branch
        } else {
            Anchor* a = root->next->next;
            a->frontX = c.bad.fx;
            a->frontY = c.bad.fy;
            a->sideX = c.bad.sx;
            a->sideY = c.bad.sy;
        }
        EXPECT_EQ(separateLayer(*layer, *owner.layer), c.expected) << c.what;
        if (c.expected == SeparateResult::Refused) {
            EXPECT_EQ(layer->leftImage, before) << c.what;
            EXPECT_EQ(layer->spans, (std::vector<Span>{{1, 1, 1}})) << c.what;
            EXPECT_EQ(layer->x, 7) << c.what;
        }
    }
}

TEST(Separation, SpansBeyondThePictureKeepEverythingButTheSpans)
{
    // Owner 101 wide: the right edge at column 100 is allowed, but a row
    // where the side crossing there is dropped pairs the last front
    // crossing with column 102.
    Owner owner(fixture::pattern(101, 200));
    Layer* layer = owner.sub();
    fixture::rectangle(*layer->contour, 10, 20, 100, 180, 0);
    Anchor* top = nullptr;
    for (Anchor* a : fixture::preOrder(*layer->contour))
        if (a->frontX == 50 && a->frontY == 20)
            top = a;
    ASSERT_NE(top, nullptr);
    chain(*layer->contour, add(*layer->contour, top, {50, 40, 100, 40}),
          {{50, 80, 100, 80}, {50, 120, 100, 120}, {50, 160, 100, 160}});
    const QImage before = solid(4, 4, 0xFF0000FF);
    layer->leftImage = before;
    EXPECT_EQ(separateLayer(*layer, *owner.layer), SeparateResult::Refused);
    EXPECT_FALSE(layer->spans.empty());
    EXPECT_GT(spanBoxOf(layer->spans).x + spanBoxOf(layer->spans).w, 101);
    EXPECT_EQ(layer->leftImage, before);
    EXPECT_TRUE(layer->rightImage.isNull());
}

TEST(Separation, EdgeStripsByOwnerKind)
{
    // A line from the top to the bottom: front at 40, side at 60 (left
    // quarter of 400), or front at 340, side at 360 (right quarter).
    auto line = [](ContourSet& set, float front, float side) {
        Anchor* a = add(set, nullptr, {front, 0, side, 0});
        chain(set, a, {{front, 20, side, 20}, {front, 40, side, 40}, {front, 59, side, 59}});
    };
    const QImage left = fixture::pattern(400, 60), right = fixture::pattern(400, 60, 77);
    struct Case {
        const char* what;
        uint16_t ownerKind, kind;
        float front, side;
    };
    const Case cases[] = {
        {"left strip of a single image", LayerKind::Single, LayerKind::LeftStrip, 40, 60},
        {"left strip of a pair", LayerKind::Pair, LayerKind::LeftStrip, 40, 60},
        {"right strip", LayerKind::Single, LayerKind::RightStrip, 340, 360},
    };
    for (const Case& c : cases) {
        Owner owner(left, c.ownerKind, c.ownerKind == LayerKind::Pair ? right : QImage());
        Layer* layer = owner.sub(c.kind);
        line(*layer->contour, c.front, c.side);
        ASSERT_EQ(classifyContour(*layer->contour, left),
                  c.kind == LayerKind::LeftStrip ? ContourClass::LeftEdge : ContourClass::RightEdge);
        ASSERT_EQ(separateLayer(*layer, *owner.layer), SeparateResult::Separated) << c.what;
        ASSERT_EQ(layer->spanCount(), 60) << c.what;
        const Box box = spanBoxOf(layer->spans);
        EXPECT_EQ(box, (Box{int64_t(c.front), 0, 21, 60})) << c.what;
        EXPECT_FLOAT_EQ(layer->x, owner.layer->x + c.front / 100) << c.what;
        const bool leftStrip = c.kind == LayerKind::LeftStrip;
        EXPECT_EQ(layer->leftImage.isNull(), leftStrip) << c.what;
        EXPECT_EQ(layer->rightImage.isNull(), !leftStrip) << c.what;
        const QImage& strip = leftStrip ? layer->rightImage : layer->leftImage;
        ASSERT_EQ(strip.size(), QSize(21, 60)) << c.what;
        for (int y = 0; y < 60; ++y) {
            for (int j = 0; j < 20; ++j) {
                QRgb expected;
                if (c.ownerKind == LayerKind::Single && leftStrip)
                    expected = px(left, 40 + 19 - j, y);   // the picture right of the line, turned round
                else if (leftStrip)
                    expected = px(right, 40 + j, y);
                else
                    expected = px(left, 340 + j, y);
                ASSERT_EQ(px(strip, j, y), expected) << c.what << " " << j << "," << y;
            }
            EXPECT_EQ(px(strip, 20, y), 0u);
        }
    }

    // Owners of other kinds keep the strip's images as they are.
    Owner group(left, LayerKind::PsdGroup);
    Layer* layer = group.sub(LayerKind::LeftStrip);
    line(*layer->contour, 40, 60);
    layer->leftImage = solid(3, 3, 0xFF112233);
    ASSERT_EQ(separateLayer(*layer, *group.layer), SeparateResult::Separated);
    EXPECT_EQ(layer->leftImage, solid(3, 3, 0xFF112233));
    EXPECT_TRUE(layer->rightImage.isNull());
    EXPECT_EQ(layer->spanCount(), 60);
}

TEST(Separation, EditedLayerKeepsItsPixels)
{
    Owner owner(fixture::pattern(140, 96));
    Layer* layer = owner.sub();
    fixture::rectangle(*layer->contour, 20, 10, 100, 70, 4);
    ASSERT_EQ(separateLayer(*layer, *owner.layer), SeparateResult::Separated);
    const Box oldBox = spanBoxOf(layer->spans);

    // The user painted the layer; then its contour moves 5 pixels right.
    const QImage painted = fixture::pattern(int(oldBox.w), int(oldBox.h), 50);
    layer->leftImage = painted;
    layer->kind |= LayerKind::Edited;
    translateAll(*layer->contour, View::Front, 5, 0);
    translateAll(*layer->contour, View::Side, 5, 0);
    ASSERT_EQ(separateLayer(*layer, *owner.layer), SeparateResult::Separated);
    const Box box = spanBoxOf(layer->spans);
    ASSERT_EQ(box.x, oldBox.x + 5);
    ASSERT_EQ(layer->leftImage.size(), QSize(int(box.w), int(box.h)));
    // The painted pixels stay where they were on the owner.
    for (int y = 0; y < int(box.h); ++y)
        for (int x = 0; x + 5 < int(box.w); ++x)
            ASSERT_EQ(px(layer->leftImage, x, y), px(painted, x + 5, y)) << x << "," << y;
    // The right image is the painted picture warped by 4.
    const int y = 40 - int(box.y);
    EXPECT_EQ(px(layer->rightImage, 60 - int(box.x) + 4, y), px(layer->leftImage, 60 - int(box.x), y));
}

TEST(Separation, PsdLayerWidensItsOwnPixelsToTheRegion)
{
    Owner owner(fixture::pattern(200, 100), LayerKind::PsdGroup);
    Layer* layer = owner.sub(LayerKind::PsdLayer);
    // Its own 60 x 40 pixels stand at owner pixels (50, 30).
    layer->x = owner.layer->x + 0.5f;
    layer->y = owner.layer->y + 0.3f;
    layer->leftImage = solid(60, 40, 0xFF336699);
    fixture::rectangle(*layer->contour, 30, 40, 90, 60, 0);   // reaches 20 pixels left of them
    ASSERT_EQ(separateLayer(*layer, *owner.layer), SeparateResult::Separated);
    const Box spans = spanBoxOf(layer->spans);
    const int64_t right = std::max<int64_t>(spans.x + spans.w, 110);
    ASSERT_EQ(layer->leftImage.size(), QSize(int(right - spans.x), 40));
    const int at = int(50 - spans.x);
    EXPECT_EQ(px(layer->leftImage, at, 0), 0xFF336699u);
    EXPECT_EQ(px(layer->leftImage, at - 1, 0), 0u);
    EXPECT_EQ(layer->rightImage.size(), layer->leftImage.size());
    EXPECT_FLOAT_EQ(layer->y, owner.layer->y + 0.3f);
    EXPECT_FLOAT_EQ(layer->height, 0.4f);
    EXPECT_FLOAT_EQ(layer->x, owner.layer->x + spans.x / 100.0f);

    // Separated again, the pixels are already wide enough and stay.
    const QImage wide = layer->leftImage;
    ASSERT_EQ(separateLayer(*layer, *owner.layer), SeparateResult::Separated);
    EXPECT_EQ(layer->leftImage, wide);
}

TEST(Separation, NothingToCutLeavesTheLayerAsItWas)
{
    Owner owner(fixture::pattern(100, 60));
    Layer* empty = owner.sub();
    empty->leftImage = solid(2, 2, 0xFF000000);
    EXPECT_EQ(separateLayer(*empty, *owner.layer), SeparateResult::Separated);
    EXPECT_EQ(empty->leftImage, solid(2, 2, 0xFF000000));

    // A contour wholly left of the picture crosses no row of it.
    Layer* outside = owner.sub();
    fixture::rectangle(*outside->contour, -300, 10, -200, 40, 0);
    outside->spans = {{3, 3, 3}};
    EXPECT_EQ(separateLayer(*outside, *owner.layer), SeparateResult::NoRegion);
    EXPECT_EQ(outside->spans, (std::vector<Span>{{3, 3, 3}}));

    // An owner without a picture or without a size has nothing to cut from.
    Owner blank{QImage()};
    Layer* l = blank.sub();
    fixture::rectangle(*l->contour, -30, -30, -10, -10, 0);
    EXPECT_EQ(separateLayer(*l, *blank.layer), SeparateResult::Refused);
}

} // namespace
