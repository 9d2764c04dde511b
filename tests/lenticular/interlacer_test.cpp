#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>

#include "contour/depthmapwarp.h"
#include "contour/depthwarp.h"
#include "contour/separation.h"
#include "frames/framesynth.h"
#include "lenticular/interlacer.h"
#include "lenticular/marks.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "tests/contour/contourfixture.h"
#include "tests/view/testlayers.h"
#include "view/render.h"
#include "view/scaledraw.h"

using namespace lenticular;
using testlayers::add;
using testlayers::at;
using testlayers::solid;

namespace {

QRgb colourOf(int k)
{
    return 0xFF000000u | uint32_t(k * 17) << 16 | uint32_t(255 - k * 13) << 8 | uint32_t((k * 71) & 0xFF);
}

PrintSettings settingsOf(OutputMode mode, double lpi, double dpi, int frames, bool horizontal = false)
{
    PrintSettings s;
    s.mode = mode;
    s.lens.lpi = lpi;
    s.lens.dpi = dpi;
    s.lens.frames = frames;
    s.lens.horizontal = horizontal;
    return s;
}

QImage interlaced(const CVemoDoc& doc, const PrintSettings& settings)
{
    ImageSink sink;
    const PrintResult result = interlaceProject(doc, settings, sink);
    EXPECT_TRUE(result.ok()) << result.message.toStdString();
    return sink.image();
}

TEST(InterlaceProject, BySequenceWholePitchShowsTheLayersLastToFirstReversedUnderEachLens)
{
    // Fifteen full-canvas layers of distinct flat colours; layer i is frame 14 − i.
    CVemoDoc doc;
    doc.canvasWidth = 0.5f;
    doc.canvasHeight = 0.25f;
    for (int i = 0; i < 15; ++i)
        add(doc, QStringLiteral("l%1").arg(i), {0, 0, 0.5, 0.25}, solid(8, 8, colourOf(14 - i)));
    for (bool horizontal : {false, true}) {
        PrintSettings s = settingsOf(OutputMode::BySequence, 40, 600, 2, horizontal);   // N comes from the layers
        s.bandRows = 16;
        const QImage out = interlaced(doc, s);
        ASSERT_EQ(out.size(), QSize(300, 150));
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 300; ++x)
                ASSERT_EQ(at(out, x, y), colourOf(14 - (horizontal ? y : x) % 15)) << x << "," << y;
    }
}

TEST(InterlaceProject, BySequenceTakesOnlyVisibleTopLevelLayers)
{
    CVemoDoc doc;
    doc.canvasWidth = 1;
    doc.canvasHeight = 1;
    Layer* first = add(doc, "first", {0, 0, 1, 1}, solid(4, 4, 0xFFFF0000u));
    add(doc, "hidden", {0, 0, 1, 1}, solid(4, 4, 0xFF00FF00u))->visible = 0;
    Layer* group = add(doc, "group", {0, 0, 1, 1}, solid(4, 4, 0xFF0000FFu));
    add(doc, "sub", {0, 0, 1, 1}, solid(4, 4, 0xFFFFFFFFu), 0, LayerKind::Region, group);   // never a frame
    (void)first;

    const PrintSettings s = settingsOf(OutputMode::BySequence, 20, 40, 15);
    EXPECT_EQ(effectiveLens(doc, s).frames, 2);
    const QImage out = interlaced(doc, s);   // two pixels per lens, two frames
    for (int x = 0; x < 40; ++x)   // frame 0 (the last layer, blue) on the right of each lens
        ASSERT_EQ(at(out, x, 20), x % 2 ? 0xFF0000FFu : 0xFFFF0000u) << x;

    group->visible = 0;
    first->visible = 0;
    ImageSink sink;
    const PrintResult none = interlaceProject(doc, s, sink);
    EXPECT_EQ(none.status, PrintResult::Failed);
    EXPECT_EQ(none.message, QString::fromUtf8(kNoFrames));
}

// The frames drawn whole at the print's resolution and interlaced: what a
// print by layer must come to, made the slow way.
QImage referencePrint(const CVemoDoc& doc, const LensSettings& lens)
{
    const QSize size = canvasPixelSize(doc, lens.dpi);
    std::vector<QImage> frames;
    std::vector<QImage> keep;
    for (int k = 0; k < lens.frames; ++k) {
        QImage f = img::create(size.width(), size.height());
        std::vector<render::Placement> placements;
        keep.clear();
        keep.reserve(16);
        for (const frames::ViewpointLayer& v : frames::viewpointLayers(doc.firstLayer, doc.canvasWidth, k, lens.frames)) {
            const QImage* image = v.image;
            if (v.picture == frames::LayerPicture::Warped) {
                keep.push_back(renderLayerFrame(*v.owner, *v.layer, k, lens.frames - 1));
                image = &keep.back();
            }
            const DepthMap& map = v.layer->depthMap;
            if (!map.isNull()) {
                mapwarp::Placed p = mapwarp::warpPlaced(*image, 0, image->height(), v.rect, map, doc.canvasWidth, k,
                                                        lens.frames - 1);
                placements.push_back(render::Placement::holding(p.image, p.rect));
                continue;
            }
            placements.push_back({image, v.rect});
        }
        EXPECT_TRUE(render::drawPlacements(placements, render::RenderTarget::of(f, lens.dpi, lens.dpi), 0xFF000000u));
        frames.push_back(f);
    }
    ImageSink sink;
    EXPECT_TRUE(interlaceImages(frames, lens, sink).ok());
    return sink.image();
}

// Pixels that differ by more than `tolerance` in any channel.
int differing(const QImage& a, const QImage& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = at(a, x, y), q = at(b, x, y);
            for (int s = 0; s < 32; s += 8)
                if (std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)) > tolerance) {
                    ++count;
                    break;
                }
        }
    return count;
}

class ByLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.canvasWidth = 6;
        doc.canvasHeight = 9;
        add(doc, "back", {0, 0, 6, 9}, fixture::pattern(300, 450, 5), -10);
        add(doc, "near", {1.3, 2.2, 2.5, 2.5}, fixture::pattern(120, 120, 90), 12);
        // A separated region: warped for every frame by the depth warp.
        Layer* owner = add(doc, "owner", {0, 3, 6, 6}, fixture::pattern(600, 600, 40));
        owner->visible = 0;
        Layer* region = add(doc, "region", {0, 0, 1, 1}, QImage(), 0, LayerKind::Region, owner);
        region->contour = std::make_unique<ContourSet>();
        fixture::rectangle(*region->contour, 150, 100, 420, 380, 40);
        EXPECT_EQ(separateLayer(*region, *owner), SeparateResult::Separated);
        ASSERT_FALSE(region->spans.empty());
    }
    CVemoDoc doc;
};

void expectBandsMatchWholeFrames(const CVemoDoc& doc)
{
    for (bool horizontal : {false, true}) {
        PrintSettings s = settingsOf(OutputMode::ByLayer, 7.3, 40, 5, horizontal);
        s.bandRows = 23;   // bands that cut through every layer
        const QImage reference = referencePrint(doc, s.lens);
        const QImage banded = interlaced(doc, s);
        ASSERT_EQ(banded.size(), reference.size());
        ASSERT_EQ(banded.size(), QSize(240, 360));
        // The warped region is sampled from a part of its picture per band;
        // at most a rounding step apart from sampling it whole.
        EXPECT_EQ(differing(banded, reference, 1), 0) << "horizontal " << horizontal;
        EXPECT_LT(differing(banded, reference, 0), 240 * 360 / 100);
    }
}

TEST_F(ByLayerTest, BandsAndColumnsGiveTheSamePrintAsWholeFrames)
{
    expectBandsMatchWholeFrames(doc);
}

TEST_F(ByLayerTest, DepthMappedLayersBandLikeWholeFrames)
{
    // A map on a plain layer and one on the contoured region (the two reliefs add).
    Layer* nearLayer = doc.firstLayer->next;
    Layer* region = doc.lastLayer->firstChild;
    ASSERT_EQ(nearLayer->name, "near");
    nearLayer->depthMap = {depthmap::radialRamp({40, 40}, {0.5, 0.5}, 0.5), 15, -5};
    region->depthMap = {depthmap::linearRamp({30, 20}, 30), -8, 8};
    expectBandsMatchWholeFrames(doc);
}

TEST(InterlaceProject, AnEnlargedDepthMappedLayerPrintsAsItsFramesShowIt)
{
    // A picture printed five times its size under lenses of twelve frames,
    // as a photograph on a poster is: each frame's few columns are scaled
    // from its warped rows before the rows are mixed, a rounding step from
    // drawing the frames whole.
    CVemoDoc doc;
    doc.canvasWidth = 6;
    doc.canvasHeight = 9;
    add(doc, "back", {0, 0, 6, 9}, fixture::pattern(30, 45, 5), 4);
    Layer* mapped = add(doc, "mapped", {1.1, 2.3, 3, 4.5}, fixture::pattern(24, 36, 70), -3);
    mapped->depthMap = {depthmap::radialRamp({24, 36}, {0.4, 0.6}, 0.5), 14, -6};
    for (bool horizontal : {false, true})
        for (int bandRows : {0, 23}) {
            PrintSettings s = settingsOf(OutputMode::ByLayer, 3.3, 40, 12, horizontal);
            s.bandRows = bandRows;
            const QImage reference = referencePrint(doc, s.lens);
            const QImage banded = interlaced(doc, s);
            ASSERT_EQ(banded.size(), reference.size());
            EXPECT_EQ(differing(banded, reference, 1), 0) << "horizontal " << horizontal << " bands " << bandRows;
        }
}

TEST_F(ByLayerTest, FramesFollowTheShiftRule)
{
    // A print of two frames at two pixels per lens: the even columns are
    // the right view (frame 1), the odd ones the left view (frame 0).
    CVemoDoc plain;
    plain.canvasWidth = 6;
    plain.canvasHeight = 1;
    add(plain, "moved", {1, 0, 1, 1}, solid(4, 4, 0xFFFFFFFFu), 20);   // 0.6 inch right in the last frame
    const QImage out = interlaced(plain, settingsOf(OutputMode::ByLayer, 50, 100, 2));
    const int row = 50;
    // Frame 0 (odd columns) covers 100 … 199; frame 1 (even columns) 160 … 259.
    for (int x = 90; x < 270; ++x) {
        const bool white = x % 2 ? (x >= 100 && x < 200) : (x >= 160 && x < 260);
        EXPECT_EQ(at(out, x, row), white ? 0xFFFFFFFFu : 0xFF000000u) << x;
    }
}

TEST(InterlaceProject, APairPrintsItsLeftImageForTheLeftViewpointsAndItsRightImageForTheRight)
{
    // A stereo pair at depth 0, left red and right blue, 5 frames at 5 dots
    // per lens: columns 0 … 4 of a lens hold frames 4 … 0.
    CVemoDoc doc;
    doc.canvasWidth = 1;
    doc.canvasHeight = 1;
    Layer* pair = add(doc, "pair", {0, 0, 1, 1}, solid(4, 4, 0xFFFF0000u), 0, LayerKind::Pair);
    pair->rightImage = solid(4, 4, 0xFF0000FFu);
    const QImage out = interlaced(doc, settingsOf(OutputMode::ByLayer, 60, 300, 5));
    ASSERT_EQ(out.size(), QSize(300, 300));
    for (int x = 0; x < 300; ++x) {
        const int frame = 4 - x % 5;
        ASSERT_EQ(at(out, x, 150), frame < 3 ? 0xFFFF0000u : 0xFF0000FFu) << x;
    }
}

TEST(InterlaceProject, ASeparatedPhotoPrintsWholeUnderItsMovingCutOut)
{
    // A photograph with a region cut out that moves 40 pixels across the
    // frames: the owner, visible as the view shows it, covers its whole
    // rectangle in the print, the cut-out moving over it.
    CVemoDoc doc;
    doc.canvasWidth = 6;
    doc.canvasHeight = 6;
    Layer* owner = add(doc, "owner", {0, 0, 6, 6}, fixture::pattern(600, 600, 40), 3);
    Layer* region = add(doc, "region", {0, 0, 1, 1}, QImage(), -5, LayerKind::Region, owner);
    region->contour = std::make_unique<ContourSet>();
    fixture::rectangle(*region->contour, 150, 100, 420, 380, 40);
    ASSERT_EQ(separateLayer(*region, *owner), SeparateResult::Separated);

    const QImage out = interlaced(doc, settingsOf(OutputMode::ByLayer, 20, 100, 5));
    ASSERT_EQ(out.size(), QSize(600, 600));
    // The owner at depth 3 moves 0.09 inch (9 dots) right in the last
    // frame; columns 9 … 599 lie in its rectangle in every frame.
    int covered = 0, total = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 9; x < 600; ++x, ++total)
            covered += at(out, x, y) != 0xFF000000u;
    EXPECT_GE(covered, total * 95 / 100);
    EXPECT_EQ(covered, total);
}

TEST(DefaultFrames, OneFramePerDotUnderALensHeldToTwoToSixty)
{
    const struct {
        double dpi, lpi;
        int frames;
    } cases[] = {
        {720, 60, 12}, {300, 60, 5}, {300, double(32.0f), 9}, {600, lpiOf(60.12f), 9},
        {100, 60, 2},   // one dot under a lens: still two viewpoints
        {2400, 20, 60},  // 120 dots: no more than 60 frames
        {0, 60, kDefaultFrames}, {300, 0, kDefaultFrames},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultFrames(c.dpi, c.lpi), c.frames) << c.dpi << " / " << c.lpi;
        // Never a question about blur when the user chose nothing.
        LensSettings lens;
        lens.dpi = c.dpi;
        lens.lpi = c.lpi;
        lens.frames = defaultFrames(c.dpi, c.lpi);
        if (lens.isValid() && c.dpi / c.lpi >= kMinFrames)
            EXPECT_TRUE(pitchQuestion(lens).isEmpty()) << c.dpi << " / " << c.lpi;
    }
}

TEST(MiddleFrame, IsTheFramePrintedStraightAhead)
{
    // A white layer that moves 0.6 inch right across the frames: the middle
    // of 5 frames shows it 0.3 inch on, over the print's black.
    CVemoDoc doc;
    doc.canvasWidth = 6;
    doc.canvasHeight = 1;
    add(doc, "moved", {1, 0, 1, 1}, solid(4, 4, 0xFFFFFFFFu), 20);
    PrintSettings s = settingsOf(OutputMode::ByLayer, 20, 100, 5);
    const QImage middle = middleFrame(doc, s, 72);
    ASSERT_EQ(middle.size(), QSize(432, 72));
    EXPECT_EQ(testlayers::firstColumnOf(middle, 36, 0xFFFFFFFFu), int(std::ceil(1.3 * 72 - 0.5)));
    EXPECT_EQ(at(middle, 10, 36), 0xFF000000u);
    // By sequence, the one visible layer alone at its place.
    s.mode = OutputMode::BySequence;
    EXPECT_EQ(testlayers::firstColumnOf(middleFrame(doc, s, 72), 36, 0xFFFFFFFFu), 72);
    doc.firstLayer->visible = 0;
    const QImage none = middleFrame(doc, s, 72);
    ASSERT_EQ(none.size(), QSize(432, 72));
    EXPECT_EQ(at(none, 100, 36), 0xFF000000u);
}

TEST(InterlaceProject, MarksFrameThePictureOnAWhiteMargin)
{
    CVemoDoc doc;
    doc.canvasWidth = 2;
    doc.canvasHeight = 1;
    add(doc, "grey", {0, 0, 2, 1}, solid(4, 4, 0xFF808080u));
    for (bool horizontal : {false, true}) {
        PrintSettings s = settingsOf(OutputMode::ByLayer, 10, 200, 4, horizontal);
        s.marks = true;
        s.lens.nearest = true;
        const MarkLayout m = markLayout(200);
        ASSERT_EQ(m.margin, 100);
        const PrintLayout layout = printLayout(doc, s);
        EXPECT_EQ(layout.width, 400 + 200);
        EXPECT_EQ(layout.height, 200 + 200);
        const QImage out = interlaced(doc, s);
        ASSERT_EQ(out.size(), QSize(600, 400));
        EXPECT_EQ(at(out, 100, 100), 0xFF808080u);   // the picture's corners
        EXPECT_EQ(at(out, 499, 299), 0xFF808080u);
        EXPECT_EQ(at(out, 99, 200), 0xFFFFFFFFu);    // beside it
        EXPECT_EQ(at(out, 0, 0), 0xFFFFFFFFu);       // the corner itself stays clear
        // Crop marks continue the edges outside the corners.
        EXPECT_EQ(at(out, 99, 10), 0xFF000000u);     // left edge, above
        EXPECT_EQ(at(out, 500, 390), 0xFF000000u);   // right edge, below
        EXPECT_EQ(at(out, 10, 99), 0xFF000000u);     // top edge, left
        EXPECT_EQ(at(out, 590, 300), 0xFF000000u);   // bottom edge, right
        // Pitch lines in phase with the lenses: dark over the first half of each lens.
        for (int i = 0; i < 200; ++i) {
            const double phase = lensPhase(s.lens, i);
            const QRgb line = phase < 0.5 ? 0xFF000000u : 0xFFFFFFFFu;
            if (horizontal) {
                EXPECT_EQ(at(out, 50, 100 + i), line) << i;
                EXPECT_EQ(at(out, 550, 100 + i), line) << i;
                EXPECT_EQ(at(out, 300, 50), 0xFFFFFFFFu);
            } else {
                EXPECT_EQ(at(out, 100 + i, 50), line) << i;
                EXPECT_EQ(at(out, 100 + i, 350), line) << i;
                EXPECT_EQ(at(out, 50, 200), 0xFFFFFFFFu);
            }
        }
    }
}

TEST(InterlaceProject, CancelStopsAndTheSinkIsNotFinished)
{
    CVemoDoc doc;
    doc.canvasWidth = 4;
    doc.canvasHeight = 4;
    add(doc, "a", {0, 0, 4, 4}, solid(16, 16, 0xFF336699u), 5);
    PrintSettings s = settingsOf(OutputMode::ByLayer, 20, 300, 15);
    s.bandRows = 16;
    struct CountingSink : ImageSink {
        bool finish() override
        {
            finished = true;
            return ImageSink::finish();
        }
        bool finished = false;
    } sink;
    std::atomic<bool> cancel{false};
    int calls = 0;
    const PrintResult result = interlaceProject(doc, s, sink, [&](int, int) {
        if (++calls == 2)
            cancel = true;
    }, &cancel);
    EXPECT_EQ(result.status, PrintResult::Cancelled);
    EXPECT_FALSE(sink.finished);
}

} // namespace
