/*
 * Tests the synthesis of viewpoint frames. It covers the frame size, the horizontal shift of each
 * layer by depth and frame, which layers are drawn with which owner, and which picture each layer
 * contributes. It also covers ComputeFrames and FrameWorker, which draw into a caller-owned vector
 * of images and report progress through a callback. FramesTest builds a CVemoDoc with
 * testlayers::add. prepare then copies the document's first layer and canvas size into a FrameJob,
 * points the job at `computed`, and installs a callback that logs (percent, code) pairs. Tests
 * call ComputeFrames or the worker and check pixels with at() and leftEdge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "contour/separation.h"
#include "frames/framesynth.h"
#include "tests/contour/contourfixture.h"
#include "tests/view/testlayers.h"

using namespace testlayers;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kGreen = 0xFF00FF00u;

// Frames are drawn at 96 dpi unless the longer side would pass 600 pixels; then the resolution
// drops to 600 divided by that side in inches. For 6 × 9 inches, 9 × 96 = 864 is too many, so 600
// / 9 = 66.67 dpi gives 400 × 600. In the 7 × 6.25 case, 6.25 × 85.714 = 535.7 is truncated to
// 535.
TEST(FrameSize, LongSideHeldTo600PixelsAt96Dpi)
{
    struct Case {
        float w, h;
        int width, height;
        float resolution;
    } cases[] = {
        {6, 9, 400, 600, 66.666664f},
        {10, 10, 600, 600, 60.0f},
        {4, 3, 384, 288, 96.0f},
        {9, 6, 600, 400, 66.666664f},
        {7, 6.25f, 600, 535, 85.714287f},   // 672 × 600 pixels: the width is capped
        {6.25f, 6.25f, 600, 600, 96.0f},    // 600 × 600: no cap needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const frames::FrameSize size = frames::frameSize(c.w, c.h);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_FLOAT_EQ(size.resolution, c.resolution);
    }
}

TEST(FrameShift, MovesInProportionToDepthAndFrame)
{
    // 15 frames, depth 10, 6-inch canvas: 1.0, 1.15, 1.3 inches.
    EXPECT_FLOAT_EQ(frames::frameX(1.0f, 10, 6.0f, 0, 15), 1.0f);
    // The whole shift is depth × canvas width / 200, here 10 × 6 / 200 = 0.3 inch. It is spread as
    // k / (n − 1), so frame 7 of 15 moves 0.3 × 7 / 14 = 0.15.
    EXPECT_FLOAT_EQ(frames::frameX(1.0f, 10, 6.0f, 7, 15), 1.15f);
    EXPECT_FLOAT_EQ(frames::frameX(1.0f, 10, 6.0f, 14, 15), 1.3f);
    // A negative depth shifts left by the same amount.
    EXPECT_DOUBLE_EQ(frames::FrameShift(-10, 6.0f, 14, 15), -0.3);
    // Depth 0 never moves.
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(frames::frameX(2.5f, 0, 6.0f, k, 15), 2.5f);
    // One frame: the left view. No frames: nothing to divide by either.
    EXPECT_EQ(frames::FrameShift(10, 6.0f, 0, 1), 0.0);
    EXPECT_EQ(frames::FrameShift(10, 6.0f, 0, 0), 0.0);
}

TEST(FrameLayers, AVisibleOwnerIsDrawnBehindItsSubLayersAndAHiddenOneLeavesThemAlone)
{
    CVemoDoc doc;
    Layer* shown = add(doc, "shown", {0, 0, 1, 1}, solid(2, 2, kWhite));
    Layer* hidden = add(doc, "hidden", {0, 0, 1, 1}, solid(2, 2, kWhite));
    hidden->visible = 0;
    Layer* group = add(doc, "group", {0, 0, 1, 1}, solid(2, 2, kWhite));
    Layer* a = add(doc, "a", {0, 0, 1, 1}, solid(2, 2, kWhite), 0, LayerKind::Region, group);
    add(doc, "b", {0, 0, 1, 1}, solid(2, 2, kWhite), 0, LayerKind::Region, group)->visible = 0;
    Layer* c = add(doc, "c", {0, 0, 1, 1}, solid(2, 2, kWhite), 0, LayerKind::Region, group);
    Layer* hiddenGroup = add(doc, "hidden group", {0, 0, 1, 1}, solid(2, 2, kWhite));
    hiddenGroup->visible = 0;
    Layer* d = add(doc, "d", {0, 0, 1, 1}, solid(2, 2, kWhite), 0, LayerKind::Region, hiddenGroup);

    std::vector<std::pair<const Layer*, const Layer*>> drawn;
    for (const frames::FrameLayer& f : frames::frameLayers(doc.firstLayer))
        drawn.emplace_back(f.layer, f.owner);
    // A visible top layer is its own owner, and a hidden one without sub-layers is dropped. A
    // visible group comes before its visible sub-layers, skipping hidden b. A hidden group is not
    // drawn, but its visible sub-layer d still is, with the group as owner.
    const std::vector<std::pair<const Layer*, const Layer*>> expected{
        {shown, shown}, {group, group}, {a, group}, {c, group}, {d, hiddenGroup}};
    EXPECT_EQ(drawn, expected);
}

TEST(LayerPicture, APairShowsItsLeftImageInTheLeftHalfAndItsRightImageInTheRightHalf)
{
    Layer pair;
    pair.kind = LayerKind::Pair;
    pair.leftImage = solid(2, 2, kWhite);
    pair.rightImage = solid(2, 2, kGreen);
    Layer single;
    single.kind = LayerKind::Single;
    single.leftImage = solid(2, 2, kWhite);
    Layer contoured;
    contoured.kind = LayerKind::Region;
    contoured.leftImage = solid(2, 2, kWhite);
    contoured.rightImage = solid(2, 2, kGreen);
    contoured.contour = std::make_unique<ContourSet>();
    // Spans make this contoured layer count as separated, which is what makes it warped.
    contoured.spans = {{0, 0, 1}, {1, 0, 1}};
    // A contour drawn but not separated yet: no relief, drawn as it is.
    Layer unseparated;
    unseparated.kind = LayerKind::PsdLayer;
    unseparated.leftImage = solid(2, 2, kWhite);
    unseparated.contour = std::make_unique<ContourSet>();

    using P = frames::LayerPicture;
    const struct {
        int k, n;
        P pair;
    } cases[] = {
        {0, 1, P::Left},                                    // one frame: the left view
        {0, 2, P::Left},  {1, 2, P::Right},
        {0, 5, P::Left},  {2, 5, P::Left},  {3, 5, P::Right}, {4, 5, P::Right},
        {7, 15, P::Left}, {8, 15, P::Right},
        {2, 6, P::Left},  {3, 6, P::Right},
    };
    // A pair shows its left image while 2k < n and its right image after. So with an odd count,
    // the middle frame (2 of 5, 7 of 15) stays left.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.k << " of " << c.n);
        EXPECT_EQ(frames::layerPicture(pair, c.k, c.n), c.pair);
        const frames::ViewpointLayer v = frames::viewpointLayer({&pair, &pair}, 6.0f, c.k, c.n);
        EXPECT_EQ(v.image, c.pair == P::Right ? &pair.rightImage : &pair.leftImage);
        EXPECT_EQ(frames::layerPicture(single, c.k, c.n), P::Left);
        EXPECT_EQ(frames::layerPicture(contoured, c.k, c.n), P::Warped);   // the warp, not its right image
        // A warped layer has no ready image, so viewpointLayer leaves image null.
        EXPECT_EQ(frames::viewpointLayer({&contoured, &contoured}, 6.0f, c.k, c.n).image, nullptr);
        EXPECT_EQ(frames::viewpointLayer({&unseparated, &unseparated}, 6.0f, c.k, c.n).image, &unseparated.leftImage);
    }
}

// The callback's log: every (percent, code) pair, and the thread of the latest call.
struct Reports {
    std::vector<std::pair<int, int>> calls;   // (percent, code)
    std::thread::id thread;
};

struct FramesTest : ::testing::Test {
    CVemoDoc doc;
    std::vector<QImage> computed;
    frames::FrameJob job;
    Reports reports;

    // Copies the document's first layer and canvas size into job, so it must run after layers are
    // added and the canvas is changed. It also resets computed to count null images.
    void prepare(int count)
    {
        computed.assign(size_t(count), QImage());
        job.frameCount = count;
        job.firstLayer = doc.firstLayer;
        job.canvasWidth = doc.canvasWidth;
        job.canvasHeight = doc.canvasHeight;
        job.frames = &computed;
        job.report = [this](int percent, int code) {
            reports.calls.emplace_back(percent, code);
            reports.thread = std::this_thread::get_id();
        };
    }
};

// The first column of row y that is not transparent.
int leftEdge(const QImage& frame, int y)
{
    for (int x = 0; x < frame.width(); ++x)
        if (at(frame, x, y) != 0u)
            return x;
    // Returns −1 when the whole row is transparent.
    return -1;
}

TEST_F(FramesTest, DrawsEveryFrameWithTheShiftOnATransparentBackground)
{
    add(doc, "moving", {1, 1, 1, 1}, solid(4, 4, kWhite), 10);
    add(doc, "still", {3, 5, 1, 1}, solid(4, 4, kGreen), 0);
    prepare(15);
    ASSERT_EQ(frames::ComputeFrames(job), 1);

    const float res = frames::frameSize(6, 9).resolution;
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE(k);
        const QImage& frame = computed[size_t(k)];
        ASSERT_EQ(frame.size(), QSize(400, 600));
        EXPECT_NEAR(img::dpiX(frame), res, 0.01);
        // The expected left edge is the first column whose centre, p + 0.5, lies at or past x
        // pixels, hence ceil(x − 0.5). In frame 0, x = 66.67 gives edge 67.
        const double x = frames::frameX(1.0f, 10, 6.0f, k, 15) * double(res);
        EXPECT_EQ(leftEdge(frame, 100), int(std::ceil(x - 0.5)));
        EXPECT_EQ(at(frame, leftEdge(frame, 100), 100), kWhite);
        // Row 366 crosses the still layer, which runs from 5 to 6 inches down, about pixels 333 to
        // 400.
        EXPECT_EQ(leftEdge(frame, 366), int(std::ceil(3 * res - 0.5)));   // depth 0 stays
        EXPECT_EQ(at(frame, 10, 10), 0u);
    }
    std::vector<std::pair<int, int>> expected;
    for (int k = 0; k < 15; ++k)
        expected.emplace_back(100 * (k + 1) / 15, frames::FRAME_PROGRESS);
    expected.emplace_back(0, frames::FRAME_DONE);
    EXPECT_EQ(reports.calls, expected);
}

TEST_F(FramesTest, EmptyProjectGivesTransparentFrames)
{
    prepare(3);
    ASSERT_EQ(frames::ComputeFrames(job), 1);
    for (const QImage& frame : computed) {
        ASSERT_FALSE(frame.isNull());
        for (int y = 0; y < frame.height(); y += 7)
            for (int x = 0; x < frame.width(); x += 5)
                ASSERT_EQ(at(frame, x, y), 0u);
    }
    // With three frames, the percents are 100 × 1 / 3 = 33, then 66 and 100.
    EXPECT_EQ(reports.calls, (std::vector<std::pair<int, int>>{{33, 0}, {66, 0}, {100, 0}, {0, 2}}));
}

TEST_F(FramesTest, InterruptionAfterFrameFiveLeavesTheRestEmptyAndStillReportsDone)
{
    add(doc, "a", {1, 1, 1, 1}, solid(4, 4, kWhite), 10);
    prepare(15);
    job.report = [this](int percent, int code) {
        reports.calls.emplace_back(percent, code);
        // 100 × 6 / 15 = 40 is reported after frame 5, the sixth frame. Frames 0 to 5 are kept,
        // and six progress reports plus done make seven calls.
        if (code == frames::FRAME_PROGRESS && percent == 100 * 6 / 15)
            job.running = 0;   // as the dialog does while frame 5 is drawn
    };
    ASSERT_EQ(frames::ComputeFrames(job), 1);
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(computed[size_t(k)].isNull(), k > 5) << k;
    ASSERT_EQ(reports.calls.size(), 7u);
    EXPECT_EQ(reports.calls.back(), std::make_pair(0, int(frames::FRAME_DONE)));
}

TEST_F(FramesTest, OneFrameIsTheLeftViewAndNoFramesOnlyReportsDone)
{
    add(doc, "a", {1, 1, 1, 1}, solid(4, 4, kWhite), 10);
    prepare(15);
    ASSERT_EQ(frames::ComputeFrames(job), 1);
    const QImage first = computed[0];

    reports.calls.clear();
    prepare(1);
    ASSERT_EQ(frames::ComputeFrames(job), 1);
    // Frame 0 has no shift, so a single frame equals frame 0 of fifteen.
    EXPECT_TRUE(computed[0] == first);
    EXPECT_EQ(reports.calls, (std::vector<std::pair<int, int>>{{100, 0}, {0, 2}}));

    reports.calls.clear();
    prepare(0);
    ASSERT_EQ(frames::ComputeFrames(job), 1);
    EXPECT_TRUE(computed.empty());
    EXPECT_EQ(reports.calls, (std::vector<std::pair<int, int>>{{0, 2}}));
}

TEST_F(FramesTest, NoFrameBitmapReportsOnlyNoMemory)
{
    // A zero-width canvas leaves no frame bitmap. ComputeFrames returns 0 and reports no memory,
    // with no done report.
    doc.canvasWidth = 0;
    prepare(15);
    EXPECT_EQ(frames::ComputeFrames(job), 0);
    EXPECT_EQ(reports.calls, (std::vector<std::pair<int, int>>{{0, frames::FRAME_NO_MEMORY}}));
    for (const QImage& frame : computed)
        EXPECT_TRUE(frame.isNull());
}

TEST_F(FramesTest, ContouredLayersGoThroughTheWarp)
{
    Layer* group = add(doc, "group", {0, 0, 6, 9}, solid(4, 4, 0xFF0000FFu));
    Layer* warped = add(doc, "warped", {1, 1, 1, 1}, solid(4, 4, kWhite), 0, LayerKind::Region, group);
    warped->contour = std::make_unique<ContourSet>();
    warped->spans = {{0, 0, 1}, {3, 0, 1}};
    add(doc, "plain", {1, 3, 1, 1}, solid(4, 4, kWhite), 0, LayerKind::Region, group);
    prepare(5);
    std::vector<std::tuple<const Layer*, const Layer*, int, int>> calls;
    // The warp runs once per frame, only for the layer with spans. Its last argument is the frame
    // count minus one, 4 for five frames.
    job.warp = [&](const Layer& owner, const Layer& layer, int k, int n) {
        calls.emplace_back(&owner, &layer, k, n);
        return k == 2 ? QImage() : solid(2, 2, kGreen);   // frame 2: the warp yields nothing
    };
    ASSERT_EQ(frames::ComputeFrames(job), 1);
    ASSERT_EQ(calls.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(calls[size_t(k)], std::make_tuple(static_cast<const Layer*>(group), static_cast<const Layer*>(warped), k, 4));
    const float res = frames::frameSize(6, 9).resolution;
    // 1.5 inches lies inside warped, which covers 1 to 2 inches each way; 3.5 inches down lies
    // inside plain.
    const int inside = int(1.5 * res);
    for (int k = 0; k < 5; ++k) {
        // Where the warp yields nothing, the owner behind shows.
        EXPECT_EQ(at(computed[size_t(k)], inside, inside), k == 2 ? 0xFF0000FFu : kGreen) << k;
        EXPECT_EQ(at(computed[size_t(k)], inside, int(3.5 * res)), kWhite) << k;   // the plain one is always there
        EXPECT_EQ(at(computed[size_t(k)], 5, 5), 0xFF0000FFu);   // the visible group behind its sub-layers
    }
    // Hiding the group keeps its sub-layers but removes it from behind them. So in frame 2, whose
    // warp yields nothing, that spot is transparent.
    group->visible = 0;
    calls.clear();
    prepare(5);
    ASSERT_EQ(frames::ComputeFrames(job), 1);
    EXPECT_EQ(at(computed[0], 5, 5), 0u);   // a hidden group leaves its sub-layers alone
    EXPECT_EQ(at(computed[2], inside, inside), 0u);

    // Its contour not separated (no spans): no warp, drawn as it is in every frame.
    warped->spans.clear();
    calls.clear();
    prepare(5);
    ASSERT_EQ(frames::ComputeFrames(job), 1);
    EXPECT_TRUE(calls.empty());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(at(computed[size_t(k)], inside, inside), kWhite) << k;
}

TEST_F(FramesTest, APairShowsItsRightImageInTheRightHalfOfTheFrames)
{
    Layer* pair = add(doc, "pair", {1, 1, 1, 1}, solid(4, 4, kWhite), 10, LayerKind::Pair);
    pair->rightImage = solid(4, 4, kGreen);
    prepare(5);
    ASSERT_EQ(frames::ComputeFrames(job), 1);
    const float res = frames::frameSize(6, 9).resolution;
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const QImage& frame = computed[size_t(k)];
        const int edge = leftEdge(frame, 100);
        // Each side's picture moves by the same shift rule.
        EXPECT_EQ(edge, int(std::ceil(frames::frameX(1.0f, 10, 6.0f, k, 5) * double(res) - 0.5)));
        // From frame 3 of 5, past the middle, the right image shows.
        EXPECT_EQ(at(frame, edge + 5, 100), k < 3 ? kWhite : kGreen);
    }
}

TEST_F(FramesTest, ASeparatedPhotoStaysWholeBehindItsCutOut)
{
    // The owner, visible as the view shows it, with a region cut out of it
    // that slides 30 owner pixels to the right across the frames.
    Layer* owner = add(doc, "owner", {0, 0, 6, 9}, fixture::pattern(600, 900));
    owner->kind = LayerKind::Single;
    Layer* region = add(doc, "region", {0, 0, 1, 1}, QImage(), 0, LayerKind::Region, owner);
    region->contour = std::make_unique<ContourSet>();
    fixture::rectangle(*region->contour, 100, 300, 300, 500, 30);
    ASSERT_EQ(separateLayer(*region, *owner), SeparateResult::Separated);
    prepare(15);
    ASSERT_EQ(frames::ComputeFrames(job), 1);

    // Converts owner pixels to frame pixels. The 600 × 900 owner is 6 × 9 inches at 100 pixels per
    // inch and the frame is 66.67 dpi, so scale is about 0.667.
    const double scale = frames::frameSize(6, 9).resolution / 100.0;
    const QImage& last = computed[14];
    // Every pixel of the owner's rectangle is drawn, in every frame: where
    // the cut-out moved away, the photograph shows rather than nothing.
    for (int k : {0, 7, 14})
        for (int y = 0; y < last.height(); y += 3)
            for (int x = 0; x < last.width(); x += 3)
                ASSERT_EQ(qAlpha(at(computed[size_t(k)], x, y)), 255) << k << ": " << x << "," << y;
    // The cut-out slides over the photograph (red is the owner's column):
    // in the last frame the region's old left part shows the photograph
    // again, and 30 pixels on lies the cut-out with what it took from there.
    const int row = int(400 * scale);
    // In the last frame, owner column 110 is bare photograph again, and column 140 holds the
    // cut-out's copy of column 110. Frame 0 still shows column 140 there.
    EXPECT_NEAR(qRed(at(last, int(110 * scale), row)), 110, 3);
    EXPECT_NEAR(qRed(at(last, int(140 * scale), row)), 110, 3);
    EXPECT_NEAR(qRed(at(computed[0], int(140 * scale), row)), 140, 3);
}

TEST_F(FramesTest, SeparatedRegionSlidesByItsOffsetAcrossTheFrames)
{
    // 100 owner pixels per inch; the region's side curve lies 30 pixels right
    // of its front curve, so frame k of 14 shows it 30 * k / 14 pixels on.
    Layer* owner = add(doc, "owner", {0, 0, 6, 9}, fixture::pattern(600, 900));
    // Hiding the owner leaves the frame transparent around the region, so leftEdge finds the
    // region's edge.
    owner->visible = 0;
    owner->kind = LayerKind::Single;
    Layer* region = add(doc, "region", {0, 0, 1, 1}, QImage(), 0, LayerKind::Region, owner);
    region->contour = std::make_unique<ContourSet>();
    fixture::rectangle(*region->contour, 100, 300, 300, 500, 30);
    ASSERT_EQ(separateLayer(*region, *owner), SeparateResult::Separated);
    prepare(15);
    ASSERT_EQ(frames::ComputeFrames(job), 1);

    const double scale = frames::frameSize(6, 9).resolution / 100.0;
    const int row = int(400 * scale);
    const int start = leftEdge(computed[0], row);
    EXPECT_NEAR(start, 100 * scale, 1.5);
    // Frames 7 and 14 move the region 15 and 30 owner pixels, each checked within 1.5 frame
    // pixels.
    for (int k : {7, 14})
        EXPECT_NEAR(leftEdge(computed[size_t(k)], row) - start, 30 * scale * k / 14, 1.5) << k;
}

TEST_F(FramesTest, WorkerRunsOnItsOwnThreadAndStopsWhenAsked)
{
    add(doc, "a", {1, 1, 4, 7}, solid(64, 64, kWhite), 10);
    prepare(200);
    frames::FrameWorker worker;
    ASSERT_TRUE(worker.start(job));
    // A second start is refused while the first computation runs.
    EXPECT_FALSE(worker.start(job));   // one computation at a time
    // Clearing running right after start is expected to stop the 200 frames early.
    job.running = 0;
    EXPECT_EQ(worker.wait(), 1);
    EXPECT_NE(reports.thread, std::this_thread::get_id());
    ASSERT_GE(reports.calls.size(), 2u);
    EXPECT_EQ(reports.calls.back().second, frames::FRAME_DONE);
    // Every reported frame is stored, nothing after the interruption.
    const size_t stored = reports.calls.size() - 1;
    for (size_t k = 0; k < computed.size(); ++k)
        EXPECT_EQ(computed[k].isNull(), k >= stored) << k;
}

} // namespace
