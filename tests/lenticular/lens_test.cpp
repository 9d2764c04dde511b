#include <gtest/gtest.h>

#include <cmath>

#include "lenticular/interlacer.h"
#include "lenticular/lens.h"
#include "model/imaging.h"

using namespace lenticular;

namespace {

LensSettings lensOf(double lpi, double dpi, int frames, double phase = 0, bool horizontal = false)
{
    LensSettings l;
    l.lpi = lpi;
    l.dpi = dpi;
    l.frames = frames;
    l.phase = phase;
    l.horizontal = horizontal;
    return l;
}

// Fifteen clearly different opaque colours.
QRgb colourOf(int k)
{
    return 0xFF000000u | uint32_t(k * 17) << 16 | uint32_t(255 - k * 13) << 8 | uint32_t((k * 71) & 0xFF);
}

std::vector<QImage> flatFrames(int n, int w, int h)
{
    std::vector<QImage> frames;
    for (int k = 0; k < n; ++k) {
        QImage f = img::create(w, h);
        f.fill(colourOf(k));
        frames.push_back(f);
    }
    return frames;
}

QRgb at(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// The frame under the centre of position x, worked out here from the lens
// geometry alone: strips of 1/N lens, frame 0 in the last strip of a lens.
int expectedFrame(double lpi, double dpi, int n, double x, double phase = 0)
{
    const double u = (x + 0.5) * lpi / dpi + phase;
    const int strip = int(std::floor((u - std::floor(u)) * n));
    return n - 1 - std::min(strip, n - 1);
}

TEST(LensTable, WholePitchGivesEveryColumnOneFrameReversedUnderEachLens)
{
    // 600 dpi under 40 lenses per inch: 15 pixels per lens, one per frame.
    for (double phase : {0.0, 1.0 / 15, 7.0 / 15}) {   // whole strips
        const LensTable table(lensOf(40, 600, 15, phase), 90);
        for (int x = 0; x < 90; ++x) {
            ASSERT_EQ(table.count(x), 1) << x;
            const int shifted = x + int(std::lround(phase * 15));
            EXPECT_EQ(table.begin(x)->frame, 14 - shifted % 15) << "x " << x << " phase " << phase;
            EXPECT_EQ(table.begin(x)->weight, kWeightOne);
        }
    }
}

TEST(LensTable, FractionalPitchSharesPixelsByCoverageAndAdvancesByLpiOverDpi)
{
    struct Case {
        double lpi, dpi;
        int frames;
    };
    for (const Case c : {Case{60.12, 600, 15}, Case{32.7, 720, 15}, Case{75.3, 1200, 8}, Case{60.12, 600, 5}}) {
        const double step = c.lpi / c.dpi;   // of a lens per pixel
        const LensTable table(lensOf(c.lpi, c.dpi, c.frames), 3000);
        double lastPhase = lensPhase(lensOf(c.lpi, c.dpi, c.frames), 0);
        for (int x = 0; x < 3000; ++x) {
            uint32_t sum = 0;
            std::vector<double> expected(size_t(c.frames), 0.0);
            // The pixel's width in strips, and what lies over each frame's strip.
            const double a = x * step * c.frames, b = (x + 1) * step * c.frames;
            for (double m = std::floor(a); m < b; m += 1) {
                const int strip = int(std::fmod(m, c.frames));
                expected[size_t(c.frames - 1 - strip)] += (std::min(b, m + 1) - std::max(a, m)) / (b - a);
            }
            // With at least one pixel per strip, the frame under the
            // pixel's centre holds at least half of it.
            const int centre = expectedFrame(c.lpi, c.dpi, c.frames, x);
            uint32_t centreWeight = 0;
            for (const LensTap* t = table.begin(x); t != table.end(x); ++t) {
                sum += t->weight;
                EXPECT_NEAR(t->weight / 256.0, expected[size_t(t->frame)], 1.0 / 256) << x;
                expected[size_t(t->frame)] = 0;
                if (t->frame == centre)
                    centreWeight = t->weight;
            }
            EXPECT_EQ(sum, kWeightOne) << x;
            for (double rest : expected)
                EXPECT_LT(rest, 1.0 / 256) << "a frame under pixel " << x << " was left out";
            if (c.dpi / c.lpi > c.frames)
                EXPECT_GE(centreWeight, kWeightOne / 2 - 1) << x;
            if (x > 0) {
                const double phase = lensPhase(lensOf(c.lpi, c.dpi, c.frames), x);
                EXPECT_NEAR(std::fmod(phase - lastPhase + 1.0, 1.0), step, 1e-9) << x;
                lastPhase = phase;
            }
        }
    }
}

TEST(LensTable, NearestTakesTheFrameUnderEachCentre)
{
    LensSettings lens = lensOf(60.12, 600, 15, 0.3);
    lens.nearest = true;
    const LensTable table(lens, 2000);
    for (int x = 0; x < 2000; ++x) {
        ASSERT_EQ(table.count(x), 1);
        EXPECT_EQ(table.begin(x)->frame, expectedFrame(60.12, 600, 15, x, 0.3)) << x;
    }
}

TEST(PitchQuestion, AskedOnlyWhenALensGetsFewerDotsThanFrames)
{
    EXPECT_EQ(pitchQuestion(lensOf(60.12, 600, 15)),
              QString::fromUtf8("每条光栅只有 10.0 个打印点，少于 15 帧，图像会模糊。是否继续？"));
    EXPECT_EQ(pitchQuestion(lensOf(75, 720, 12)), QString::fromUtf8("每条光栅只有 9.6 个打印点，少于 12 帧，图像会模糊。是否继续？"));
    EXPECT_TRUE(pitchQuestion(lensOf(40, 600, 15)).isEmpty());   // exactly one dot per frame
    EXPECT_TRUE(pitchQuestion(lensOf(32, 720, 15)).isEmpty());
}

TEST(InterlaceImages, WholePitchPutsEachFrameInItsColumnsAndRows)
{
    const std::vector<QImage> frames = flatFrames(15, 75, 30);
    for (bool horizontal : {false, true}) {
        ImageSink sink;
        ASSERT_TRUE(interlaceImages(frames, lensOf(40, 600, 15, 0, horizontal), sink).ok());
        const QImage& out = sink.image();
        ASSERT_EQ(out.size(), QSize(75, 30));
        EXPECT_NEAR(img::dpiX(out), 600, 0.01);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 75; ++x)
                ASSERT_EQ(at(out, x, y), colourOf(14 - (horizontal ? y : x) % 15)) << x << "," << y;
    }
}

TEST(InterlaceImages, FractionalPitchMixesWithoutBanding)
{
    // The same picture in every frame comes out unchanged at any pitch: no
    // column gains or loses from rounding.
    std::vector<QImage> frames(15, flatFrames(1, 500, 4)[0]);
    for (int k = 0; k < 15; ++k)
        frames[size_t(k)] = frames[0].copy();
    ImageSink same;
    ASSERT_TRUE(interlaceImages(frames, lensOf(60.12, 600, 15), same).ok());
    for (int x = 0; x < 500; ++x)
        ASSERT_EQ(at(same.image(), x, 2), colourOf(0));

    // Two frames of black and white: each column is as light as the share
    // of its width that lies on the white frame's strip.
    std::vector<QImage> bw = {flatFrames(1, 300, 2)[0], flatFrames(1, 300, 2)[0]};
    bw[0].fill(0xFFFFFFFFu);
    bw[1].fill(0xFF000000u);
    ImageSink mix;
    const LensSettings lens = lensOf(61.7, 600, 2);
    ASSERT_TRUE(interlaceImages(bw, lens, mix).ok());
    const LensTable table(lens, 300);
    for (int x = 0; x < 300; ++x) {
        double white = 0;
        for (const LensTap* t = table.begin(x); t != table.end(x); ++t)
            white += t->frame == 0 ? t->weight / 256.0 : 0;
        EXPECT_NEAR(double(at(mix.image(), x, 1) & 0xFF), 255 * white, 0.51) << x;
    }
}

TEST(InterlaceImages, RefusesFramesThatDoNotFit)
{
    ImageSink sink;
    std::vector<QImage> frames = flatFrames(3, 10, 10);
    EXPECT_FALSE(interlaceImages(frames, lensOf(40, 600, 4), sink).ok());   // three frames for four
    frames[1] = img::create(11, 10);
    EXPECT_FALSE(interlaceImages(frames, lensOf(40, 600, 3), sink).ok());
    EXPECT_FALSE(interlaceImages(flatFrames(3, 10, 10), lensOf(0, 600, 3), sink).ok());
}

} // namespace
