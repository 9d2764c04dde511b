// The view's pictures are viewpoints of the one rule: its left view, right
// view and anaglyph show what the frames (and so the print) show for the
// first and the last viewpoint.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "frames/framesynth.h"
#include "lenticular/printframes.h"
#include "tests/view/viewpointproject.h"
#include "view/render.h"
#include "view/warpcache.h"

using namespace testlayers;

namespace {

std::vector<QImage> computeFrames(const CVemoDoc& doc, int count)
{
    std::vector<QImage> out;
    frames::FrameJob job;
    job.frameCount = count;
    job.firstLayer = doc.firstLayer;
    job.canvasWidth = doc.canvasWidth;
    job.canvasHeight = doc.canvasHeight;
    job.frames = &out;
    EXPECT_EQ(frames::ComputeFrames(job), 1);
    return out;
}

// The view's picture at the frames' size and resolution.
QImage viewPicture(const CVemoDoc& doc, bool showLeft, const render::LayerWarp& warp = {})
{
    QImage image = target(288, 192, 96);
    EXPECT_TRUE(RenderComposite(doc, showLeft, image, {}, warp));
    return image;
}

// Pixels where the view differs from the frame laid on its black background.
// Every picture of the project is opaque, so a frame pixel is drawn or empty.
int differences(const QImage& view, const QImage& frame)
{
    EXPECT_EQ(view.size(), frame.size());
    int count = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            const QRgb f = at(frame, x, y);
            EXPECT_TRUE(qAlpha(f) == 0 || qAlpha(f) == 255) << x << "," << y;
            const QRgb expected = qAlpha(f) ? f : 0xFF000000u;
            if (at(view, x, y) != expected && count++ == 0)
                ADD_FAILURE() << "first difference at " << x << "," << y << ": view " << std::hex << at(view, x, y)
                              << ", frame " << f;
        }
    return count;
}

// Where a layer's rectangle lies in a 96-dpi picture, moved by a shift in inches.
QPoint pixelOf(double x, double y, double shift = 0)
{
    return QPoint(int((x + shift) * 96), int(y * 96));
}

TEST(ViewViewpoints, LeftAndRightViewsAreTheFirstAndLastFrames)
{
    CVemoDoc doc;
    const ViewpointProject p(doc);
    ASSERT_TRUE(p.separated);
    const QImage left = viewPicture(doc, true), right = viewPicture(doc, false);
    for (int count : {2, 15}) {
        SCOPED_TRACE(testing::Message() << count << " frames");
        const std::vector<QImage> computed = computeFrames(doc, count);
        ASSERT_EQ(int(computed.size()), count);
        EXPECT_EQ(differences(left, computed.front()), 0);
        EXPECT_EQ(differences(right, computed.back()), 0);
    }

    // What that means on the screen: the PSD-like sub-layer over its visible
    // owner in both views (drawn flat: its contour was never separated),
    // moved by its own depth (10 on 3 inches: 0.15);
    // the pair from its left picture on the left, its right one on the right.
    const QPoint psd = pixelOf(2.0, 0.7);
    EXPECT_EQ(at(left, psd.x(), psd.y()), ViewpointProject::kPsdColour);
    EXPECT_EQ(at(right, psd.x() + int(0.15 * 96), psd.y()), ViewpointProject::kPsdColour);
    const QPoint pair = pixelOf(0.6, 1.55);
    EXPECT_EQ(at(left, pair.x(), pair.y()), ViewpointProject::kPairLeft);
    EXPECT_EQ(at(right, pair.x() + int(0.12 * 96), pair.y()), ViewpointProject::kPairRight);
    // The contoured region is warped apart from its photograph in the right
    // view only; the mapped layer is warped by its map in the right view only.
    for (const Layer* warped : {p.region, p.mapped}) {
        SCOPED_TRACE(warped->name.toStdString());
        const QPoint inside = pixelOf(warped->x + warped->width / 2, warped->y + warped->height / 2);
        const QPoint shifted = inside + QPoint(int(rightViewShift(warped->depth, doc.canvasWidth) * 96), 0);
        EXPECT_NE(at(left, inside.x(), inside.y()), at(right, shifted.x(), shifted.y()));
    }
}

TEST(ViewViewpoints, APrintDrawsALayerWhoseContourWasNeverSeparated)
{
    CVemoDoc doc;
    const ViewpointProject p(doc);
    const lenticular::PrintFrames print = lenticular::PrintFrames::byLayer(doc, 2);
    for (int k : {0, 1}) {
        const lenticular::FramePictures pictures = print.pictures(k, 0, 192, 96);
        const auto psd = std::find_if(pictures.placements.begin(), pictures.placements.end(),
                                      [&](const render::Placement& pl) { return pl.image == &p.psd->leftImage; });
        EXPECT_NE(psd, pictures.placements.end()) << k;
    }
}

TEST(ViewViewpoints, AnaglyphMixesTheFirstAndLastFrames)
{
    CVemoDoc doc;
    const ViewpointProject p(doc);
    ASSERT_TRUE(p.separated);
    const std::vector<QImage> computed = computeFrames(doc, 2);
    QImage anaglyph = target(288, 192, 96);
    ASSERT_TRUE(RenderAnaglyph(doc, anaglyph));
    int mismatches = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 288; ++x) {
            // An empty frame pixel is the view's black.
            const int yl = anaglyphLuminance(at(computed[0], x, y) | 0xFF000000u);
            const int yr = anaglyphLuminance(at(computed[1], x, y) | 0xFF000000u);
            mismatches += at(anaglyph, x, y) != qRgba(yl, yr, yr, 255);
        }
    EXPECT_EQ(mismatches, 0);
    // The sub-layer's green where it lies in both views: grey, not the photograph.
    const QPoint psd = pixelOf(2.1, 0.7);
    const int green = anaglyphLuminance(ViewpointProject::kPsdColour);
    EXPECT_EQ(at(anaglyph, psd.x(), psd.y()), qRgba(green, green, green, 255));
}

TEST(ViewViewpoints, KeptWarpsDrawTheSameAndFollowEveryChangeOfTheirInputs)
{
    CVemoDoc doc;
    const ViewpointProject p(doc);
    ASSERT_TRUE(p.separated);
    render::WarpCache cache;
    const render::LayerWarp warp = cache.warper();
    for (bool showLeft : {true, false})
        EXPECT_EQ(viewPicture(doc, showLeft, warp), viewPicture(doc, showLeft));
    EXPECT_EQ(cache.misses(), 2);   // one warp per viewpoint of the one contoured layer
    QImage anaglyph = target(288, 192, 96), fresh = target(288, 192, 96);
    ASSERT_TRUE(RenderAnaglyph(doc, anaglyph, {}, AnaglyphMethod::Gray, warp));
    ASSERT_TRUE(RenderAnaglyph(doc, fresh));
    EXPECT_EQ(anaglyph, fresh);
    EXPECT_EQ(cache.misses(), 2);

    // Whatever the warp reads makes a new one when it changes: the region's
    // pixels (painted on), its spans (separated again), its owner's picture.
    // Moving the region with its owner only moves the same picture.
    const struct {
        const char* what;
        std::function<void()> change;
        int newWarps;
    } changes[] = {
        {"pixels", [&] { p.region->leftImage.setPixel(30, 40, 0xFFFFFFFFu); }, 1},
        {"spans", [&] { p.region->spans.front().shift += 3; }, 1},
        {"owner's picture", [&] { p.photo->leftImage = p.photo->leftImage.scaled(310, 210); }, 1},
        {"moved", [&] { p.photo->x += 0.1f, p.region->x += 0.1f; }, 0},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const int before = cache.misses();
        c.change();
        EXPECT_EQ(viewPicture(doc, false, warp), viewPicture(doc, false));
        EXPECT_EQ(cache.misses(), before + c.newWarps);
    }
}

TEST(ViewViewpoints, KeptWarpsStayWithinTheirBytes)
{
    CVemoDoc doc;
    const ViewpointProject p(doc);
    ASSERT_TRUE(p.separated);
    const qint64 one = render::WarpCache().warp(*p.photo, *p.region, 0, 1).sizeInBytes();
    ASSERT_GT(one, 0);
    render::WarpCache cache(one * 3 / 2);   // room for one picture
    const QImage first = cache.warp(*p.photo, *p.region, 0, 1);
    EXPECT_EQ(cache.bytes(), one);
    cache.warp(*p.photo, *p.region, 1, 1);
    EXPECT_EQ(cache.bytes(), one);
    EXPECT_EQ(cache.warp(*p.photo, *p.region, 0, 1), first);   // made again: the oldest went
    EXPECT_EQ(cache.misses(), 3);
    render::WarpCache none(one - 1);   // nothing fits: every warp is made and handed out
    EXPECT_EQ(none.warp(*p.photo, *p.region, 0, 1), first);
    EXPECT_EQ(none.bytes(), 0);
}

} // namespace
