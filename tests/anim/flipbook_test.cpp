// What the animation command plays: the choice of source, the flip-book's
// picture size and its pictures.

#include <gtest/gtest.h>

#include "animfixture.h"
#include "frames/animation.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "tests/gui/fixtures.h"
#include "view/scaledraw.h"

using frames::AnimationSource;

namespace {

// Three 2 × 2 inch squares that do not overlap and all fit the 6 × 9 default canvas, so each
// centre test reaches only one layer.
const Square kRed{{0, 0, 2, 2}, 0xFFFF0000u};
const Square kGreen{{2, 3, 2, 2}, 0xFF00FF00u};
const Square kBlue{{4, 6, 2, 2}, 0xFF0000FFu};

} // namespace

// No layers give None, and a lone plain layer gives FrameSequence. Two or more plain layers give
// FlipBook. A top-level layer with a sub-layer anywhere in the list gives FrameSequence, however
// many plain layers surround it.
TEST(AnimationSource, PlainLayersFlipAndEverythingElseIsComputed)
{
    struct Case {
        const char* name;
        int plainBefore;      // plain top-level layers before the one with sub-layers
        bool withSubLayers;   // a top-level layer with a sub-layer follows
        int plainAfter;
        AnimationSource expected;
    };
    const Case cases[] = {
        {"empty", 0, false, 0, AnimationSource::None},
        {"single plain layer", 1, false, 0, AnimationSource::FrameSequence},
        {"two plain layers", 2, false, 0, AnimationSource::FlipBook},
        {"five plain layers", 5, false, 0, AnimationSource::FlipBook},
        {"sub-layers first", 0, true, 3, AnimationSource::FrameSequence},
        {"sub-layers second", 1, true, 2, AnimationSource::FrameSequence},
        {"sub-layers third", 2, true, 0, AnimationSource::FrameSequence},
        {"sub-layers last of many", 4, true, 0, AnimationSource::FrameSequence},
        {"only an owner", 0, true, 0, AnimationSource::FrameSequence},
    };
    for (const Case& c : cases) {
        CVemoDoc doc;
        for (int i = 0; i < c.plainBefore; ++i)
            addSquare(doc, kRed);
        if (c.withSubLayers)
            addContouredOwner(doc);
        for (int i = 0; i < c.plainAfter; ++i)
            addSquare(doc, kRed);
        EXPECT_EQ(frames::animationSource(doc.firstLayer), c.expected) << c.name;
    }
}

// At 72 dpi a side is inches × 72 truncated to whole pixels. When the longer side is over 800, the
// resolution becomes 72 × 800 ÷ that pixel count and both sides follow: for example 12 × 16 inches
// is 864 × 1152, so 57600 ÷ 1152 = 50 dpi and the picture is 600 × 800.
TEST(FlipBookSize, LongSideHeldTo800WithTheResolutionFollowing)
{
    struct Case {
        float w, h;
        int width, height;
        float dpi;
    };
    const Case cases[] = {
        {6, 9, 432, 648, 72},           // the default canvas needs no reduction
        {12, 16, 600, 800, 50},         // 864 x 1152: height held
        {16, 12, 800, 600, 50},         // 1152 x 864: width held
        {20, 5, 800, 200, 40},          // 1440 x 360
        {10, 10, 720, 720, 72},         // just under the limit
        {12, 12, 800, 800, 57600.0f / 864},   // square over the limit
        {11.12f, 11.12f, 800, 800, 72},       // 800.64 truncates to exactly 800: no reduction
    };
    for (const Case& c : cases) {
        const frames::PictureSize s = frames::flipBookSize(c.w, c.h);
        EXPECT_EQ(s.width, c.width) << c.w << " x " << c.h;
        EXPECT_EQ(s.height, c.height) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(s.resolution, c.dpi) << c.w << " x " << c.h;
    }
}

// Starting from the last layer, makeFlipBook gives one 432 × 648 ARGB32 picture at 72 dpi per
// layer, last layer first. Each picture shows only its own square, and the other squares' centres
// stay transparent (0).
TEST(FlipBook, EachVisibleLayerAloneFromTheLastToTheFirst)
{
    CVemoDoc doc;
    addSquare(doc, kRed);
    addSquare(doc, kGreen);
    addSquare(doc, kBlue);
    std::vector<QImage> pictures;
    ASSERT_EQ(frames::makeFlipBook(doc.lastLayer, 6, 9, pictures), frames::FlipBookResult::Ok);
    ASSERT_EQ(pictures.size(), 3u);
    const Square order[] = {kBlue, kGreen, kRed};
    for (int i = 0; i < 3; ++i) {
        const QImage& p = pictures[size_t(i)];
        ASSERT_FALSE(p.isNull()) << i;
        EXPECT_EQ(p.size(), QSize(432, 648));
        EXPECT_EQ(p.format(), QImage::Format_ARGB32);
        EXPECT_EQ(wholeDpi(p), 72);
        // renderDpi must read the same 72 back from the stored dots per metre.
        EXPECT_EQ(render::renderDpi(p.dotsPerMeterY()), 72);
        for (const Square& s : order)
            EXPECT_EQ(pixelAtCentre(p, s.inches), s.colour == order[i].colour ? s.colour : 0u)
                << "picture " << i << " at " << s.inches.x();
    }
}

// Hidden green gets no picture: the visible layers fill the front of the vector in order, blue
// then red, and the slot left at the end stays null, so the vector still has one entry per layer.
TEST(FlipBook, HiddenLayersTakeNoEntry)
{
    CVemoDoc doc;
    addSquare(doc, kRed);
    addSquare(doc, kGreen)->visible = 0;
    addSquare(doc, kBlue);
    std::vector<QImage> pictures;
    ASSERT_EQ(frames::makeFlipBook(doc.lastLayer, 6, 9, pictures), frames::FlipBookResult::Ok);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pixelAtCentre(pictures[0], kBlue.inches), kBlue.colour);
    EXPECT_EQ(pixelAtCentre(pictures[1], kRed.inches), kRed.colour);
    EXPECT_TRUE(pictures[2].isNull());
}

// The 12 × 16 canvas is reduced to 50 dpi, so the corner square at 10, 14 inches starts at pixels
// 10 × 50 = 500 and 14 × 50 = 700. The red square covers 0 … 99 in pictures[1].
TEST(FlipBook, ReducedPicturesKeepTheLayersInPlace)
{
    CVemoDoc doc;
    const Square corner{{10, 14, 2, 2}, 0xFF112233u};
    addSquare(doc, kRed);
    addSquare(doc, corner);
    std::vector<QImage> pictures;
    ASSERT_EQ(frames::makeFlipBook(doc.lastLayer, 12, 16, pictures), frames::FlipBookResult::Ok);
    ASSERT_EQ(pictures[0].size(), QSize(600, 800));
    EXPECT_EQ(wholeDpi(pictures[0]), 50);
    // 50 dpi: the square covers pixels 500 … 599 and 700 … 799.
    EXPECT_EQ(img::pixelAt(pictures[0], 500, 700), corner.colour);
    EXPECT_EQ(img::pixelAt(pictures[0], 599, 799), corner.colour);
    EXPECT_EQ(img::pixelAt(pictures[0], 499, 699), 0u);
    EXPECT_EQ(img::pixelAt(pictures[1], 50, 50), kRed.colour);
}

// With every layer hidden, the result is NothingVisible and the two null entries passed in stay
// null.
TEST(FlipBook, NothingVisibleMakesNoPictures)
{
    CVemoDoc doc;
    addSquare(doc, kRed)->visible = 0;
    addSquare(doc, kGreen)->visible = 0;
    std::vector<QImage> pictures(2);
    EXPECT_EQ(frames::makeFlipBook(doc.lastLayer, 6, 9, pictures), frames::FlipBookResult::NothingVisible);
    EXPECT_TRUE(pictures[0].isNull());
    EXPECT_TRUE(pictures[1].isNull());
}
