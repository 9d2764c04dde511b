#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "model/imaging.h"
#include "tools/patchbrush.h"

namespace {

patch::Pixels filled(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    patch::Pixels px;
    px.width = w;
    px.height = h;
    px.bytes.resize(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.bytes.size(); i += 4) {
        px.bytes[i] = b;
        px.bytes[i + 1] = g;
        px.bytes[i + 2] = r;
        px.bytes[i + 3] = a;
    }
    return px;
}

uint8_t* at(patch::Pixels& px, int x, int y) { return px.row(y) + 4 * x; }

void set(patch::Pixels& px, int x, int y, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    uint8_t* p = at(px, x, y);
    p[0] = b, p[1] = g, p[2] = r, p[3] = a;
}

// A 3 x 3 brush with chosen mask values (row by row).
patch::BrushMask mask3(std::initializer_list<uint8_t> values)
{
    patch::BrushMask m;
    m.size = 3;
    m.values.assign(values);
    return m;
}

} // namespace

TEST(PatchBrush, SizeAndCoreFollowTheZoom)
{
    struct Case { float zoom; int size; double core; };
    // 0.4f and the 0.4 reached by float steps lie on either side of 0.4.
    const Case cases[] = {{1.0f, 49, 12}, {0.5f, 97, 24}, {2.0f, 25, 6}, {0.1f, 481, 120},
                          {0.4f, 121, 30}, {1.0f - 0.2f - 0.2f - 0.2f, 121, 30}, {0.2f, 241, 60}};
    for (const Case& c : cases) {
        const patch::BrushMask m = patch::buildBrushMask(c.zoom);
        ASSERT_EQ(m.size, c.size) << c.zoom;
        const int h = m.size / 2;
        EXPECT_EQ(m.at(h, h), 0);
        // Fully effective up to the core radius, weaker just beyond it.
        EXPECT_EQ(m.at(h, h + int(c.core)), 0) << c.zoom;
        EXPECT_GT(m.at(h, h + int(c.core) + 1), 0) << c.zoom;
        // No effect at the edge and in the corners.
        EXPECT_EQ(m.at(h, 0), 255);
        EXPECT_EQ(m.at(0, 0), 255);
        EXPECT_EQ(m.at(m.size - 1, m.size - 1), 255);
        // Monotone from the centre outwards.
        for (int c2 = h; c2 + 1 < m.size; ++c2)
            ASSERT_LE(m.at(h, c2), m.at(h, c2 + 1));
    }
    // A very large zoom still gives a usable one-pixel brush.
    const patch::BrushMask tiny = patch::buildBrushMask(100.0f);
    ASSERT_EQ(tiny.size, 1);
    EXPECT_EQ(tiny.at(0, 0), 0);
}

TEST(PatchBrush, ColourClasses)
{
    struct Case { int b, g, r, cls; };
    const Case cases[] = {
        {7, 7, 7, 0},
        {200, 100, 50, 1}, {200, 50, 100, 2}, {200, 80, 80, 1},
        {100, 200, 150, 3}, {150, 200, 100, 4}, {100, 200, 100, 3},
        {150, 100, 200, 5}, {100, 150, 200, 6},
        {200, 200, 100, 1},   // blue and green tie: blue counts as largest
        {100, 200, 200, 3},   // green and red tie: green
        {200, 100, 200, 2},   // blue and red tie: blue largest, green below red
    };
    for (const Case& c : cases)
        EXPECT_EQ(patch::colourClass(c.b, c.g, c.r), c.cls) << c.b << "," << c.g << "," << c.r;
}

TEST(PatchBrush, ColourMatchEraseWithTolerance20)
{
    const QRgb key = qRgba(120, 40, 30, 255);   // red largest, blue below green: class 6
    struct Case { int delta; bool cleared; };
    // Adding the same amount to all three channels moves the luminance by it.
    const Case cases[] = {{0, true}, {9, true}, {-9, true}, {20, false}, {21, false}, {40, false}, {-25, false}};
    for (const Case& c : cases) {
        uint8_t px[4] = {uint8_t(30 + c.delta), uint8_t(40 + c.delta), uint8_t(120 + c.delta), 255};
        const uint8_t before[4] = {px[0], px[1], px[2], px[3]};
        patch::colourMatchErase(px, key, 20);
        if (c.cleared)
            EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0) << c.delta;
        else
            EXPECT_TRUE(std::equal(px, px + 4, before)) << c.delta;
    }
    // Another class stays, however close its luminance.
    uint8_t other[4] = {41, 30, 120, 255};   // blue above green: class 5
    patch::colourMatchErase(other, key, 20);
    EXPECT_EQ(other[3], 255);
    EXPECT_EQ(other[0], 41);
}

TEST(PatchBrush, ColourMatchEraseBandRampsTheAlpha)
{
    // A grey key and grey pixels: d is the grey difference.
    const QRgb key = qRgba(100, 100, 100, 255);
    struct Case { int grey; int alpha; };
    // Band 10 <= d < 20: alpha = (2d - t) / t scaled to 0..255, rounded.
    const Case cases[] = {{110, 0}, {111, 26}, {115, 128}, {119, 230}, {85, 128}};
    for (const Case& c : cases) {
        uint8_t px[4] = {uint8_t(c.grey), uint8_t(c.grey), uint8_t(c.grey), 255};
        patch::colourMatchErase(px, key, 20);
        EXPECT_EQ(px[0], c.grey);
        EXPECT_EQ(px[3], c.alpha) << c.grey;
    }
    // A coloured pixel in the band turns grey at its own luminance.
    uint8_t px[4] = {45, 55, 135, 255};
    patch::colourMatchErase(px, key, 20);   // (45, 55, 135) is class 6, the key grey class 0
    EXPECT_EQ(px[3], 255);
    const QRgb k = qRgba(120, 40, 30, 255);   // class 6, luminance 15 below the pixel
    patch::colourMatchErase(px, k, 20);
    const uint8_t grey = uint8_t(patch::luminance(45, 55, 135));
    EXPECT_EQ(px[0], grey);
    EXPECT_EQ(px[1], grey);
    EXPECT_EQ(px[2], grey);
    EXPECT_EQ(px[3], 128);
}

TEST(PatchBrush, CloneCopiesWithTheOffset)
{
    patch::Pixels px = filled(40, 40, 0, 0, 0, 255);
    set(px, 5, 7, 11, 22, 33, 255);
    const patch::BrushMask m = patch::buildBrushMask(1.0f);
    // Destination centre (25, 27), source 20 left and up.
    const QRect changed = patch::cloneDab(px, m, 25, 27, 20, 20);
    const uint8_t* p = at(px, 25, 27);
    EXPECT_EQ(p[0], 11);
    EXPECT_EQ(p[1], 22);
    EXPECT_EQ(p[2], 33);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(changed, QRect(1, 3, 39, 37));   // the 49-square clipped to the picture
}

TEST(PatchBrush, CloneLeavesPixelsForTransparentSourceOrMask255)
{
    patch::Pixels px = filled(3, 6, 50, 60, 70, 200);
    // Source row 0 (offset 0, 3): alpha 0 in the middle column.
    set(px, 1, 0, 1, 2, 3, 0);
    set(px, 0, 0, 9, 9, 9, 255);
    const patch::BrushMask m = mask3({255, 255, 255, 0, 0, 255, 255, 255, 255});
    const patch::Pixels before = px;
    patch::cloneDab(px, m, 1, 3, 0, 3);
    // (1, 3) had a transparent source, (2, 3) a mask of 255; (0, 3) changed.
    EXPECT_TRUE(std::equal(at(px, 1, 3), at(px, 1, 3) + 4, before.row(3) + 4));
    EXPECT_TRUE(std::equal(at(px, 2, 3), at(px, 2, 3) + 4, before.row(3) + 8));
    EXPECT_EQ(at(px, 0, 3)[0], 9);
    EXPECT_EQ(at(px, 0, 3)[3], 255);
    // Rows 2 and 4 lie under mask 255 only.
    EXPECT_TRUE(std::equal(px.row(2), px.row(2) + 12, before.row(2)));
    EXPECT_TRUE(std::equal(px.row(4), px.row(4) + 12, before.row(4)));
}

TEST(PatchBrush, CloneOntoTransparencyGivesWeightedColour)
{
    struct Case { int mask; int srcAlpha; };
    const Case cases[] = {{0, 128}, {100, 255}, {64, 200}};
    for (const Case& c : cases) {
        patch::Pixels px = filled(3, 3, 0, 0, 0, 0);
        set(px, 0, 0, 200, 100, 50, uint8_t(c.srcAlpha));
        const patch::BrushMask m = mask3({255, 255, 255, 255, uint8_t(c.mask), 255, 255, 255, 255});
        patch::cloneDab(px, m, 1, 1, 1, 1);
        const double w = (255 - c.mask) * c.srcAlpha / 255.0;
        const uint8_t* p = at(px, 1, 1);
        EXPECT_EQ(p[0], int(200 * w / 255)) << c.mask;
        EXPECT_EQ(p[1], int(100 * w / 255));
        EXPECT_EQ(p[2], int(50 * w / 255));
        EXPECT_EQ(p[3], int(w));
    }
}

TEST(PatchBrush, CloneBlendsOverAnOpaqueDestination)
{
    patch::Pixels px = filled(3, 3, 0, 0, 0, 255);
    set(px, 0, 0, 255, 255, 255, 255);
    const patch::BrushMask m = mask3({255, 255, 255, 255, 128, 255, 255, 255, 255});
    patch::cloneDab(px, m, 1, 1, 1, 1);
    EXPECT_EQ(at(px, 1, 1)[0], 127);
    EXPECT_EQ(at(px, 1, 1)[3], 255);
}

TEST(PatchBrush, CloneWithSourceOutsideThePictureChangesNothing)
{
    patch::Pixels px = filled(30, 30, 1, 2, 3, 255);
    const patch::Pixels before = px;
    patch::cloneDab(px, patch::buildBrushMask(1.0f), 15, 15, 200, 0);
    EXPECT_EQ(px.bytes, before.bytes);
}

TEST(PatchBrush, EraseScalesTheAlphaByTheMask)
{
    patch::Pixels px = filled(3, 3, 10, 20, 30, 255);
    set(px, 2, 2, 10, 20, 30, 0);
    const patch::BrushMask m = mask3({255, 128, 255, 128, 0, 64, 255, 255, 0});
    patch::eraseDab(px, m, 1, 1, 0, 20);
    EXPECT_EQ(at(px, 1, 1)[3], 0);     // centre
    EXPECT_EQ(at(px, 1, 0)[3], 128);   // mask 128
    EXPECT_EQ(at(px, 2, 1)[3], 64);
    EXPECT_EQ(at(px, 0, 0)[3], 255);   // mask 255
    EXPECT_EQ(at(px, 2, 2)[3], 0);     // was transparent, stays so
    EXPECT_EQ(at(px, 1, 1)[0], 10);    // colour is kept
    // A half-transparent pixel under mask 128.
    patch::Pixels half = filled(3, 3, 0, 0, 0, 100);
    patch::eraseDab(half, m, 1, 1, 0, 20);
    EXPECT_EQ(at(half, 1, 0)[3], 128 * 100 / 255);
}

TEST(PatchBrush, EraseWithKeyColourIgnoresTheMask)
{
    patch::Pixels px = filled(5, 5, 100, 100, 100, 255);
    set(px, 0, 0, 100, 100, 100, 0);
    set(px, 4, 4, 10, 200, 30, 255);
    const patch::BrushMask m = mask3({255, 255, 255, 255, 255, 255, 255, 255, 255});
    // A 3-square at (3, 3) covers (2..4, 2..4): the greys go, the green stays.
    patch::eraseDab(px, m, 3, 3, qRgba(104, 104, 104, 255), 20);
    EXPECT_EQ(at(px, 2, 2)[3], 0);
    EXPECT_EQ(at(px, 3, 4)[3], 0);
    EXPECT_EQ(at(px, 4, 4)[3], 255);
    EXPECT_EQ(at(px, 1, 1)[3], 255);   // outside the square
}

TEST(PatchBrush, TransparencyMovesAlphaTowardsTheLevel)
{
    patch::Pixels px = filled(3, 3, 5, 5, 5, 128);
    set(px, 0, 1, 5, 5, 5, 0);
    const patch::BrushMask m = mask3({255, 255, 255, 0, 0, 128, 255, 255, 255});
    patch::transparencyDab(px, m, 1, 1, 255);
    EXPECT_EQ(at(px, 1, 1)[3], 255);                          // under the core
    EXPECT_EQ(at(px, 0, 1)[3], 0);                            // alpha 0 is left alone
    EXPECT_EQ(at(px, 2, 1)[3], 128 - (127 * (128 - 255)) / 255);   // part of the way
    EXPECT_EQ(at(px, 1, 0)[3], 128);                          // mask 255

    patch::Pixels opaque = filled(3, 3, 5, 5, 5, 255);
    patch::transparencyDab(opaque, m, 1, 1, 0);
    EXPECT_EQ(at(opaque, 1, 1)[3], 0);
    EXPECT_EQ(at(opaque, 2, 1)[3], 255 - (127 * 255) / 255);
}

TEST(PatchBrush, DabsAtTheBorderStayInside)
{
    patch::Pixels px = filled(10, 10, 1, 1, 1, 255);
    const patch::BrushMask m = patch::buildBrushMask(1.0f);
    EXPECT_EQ(patch::eraseDab(px, m, 0, 0, 0, 20), QRect(0, 0, 25, 25).intersected(QRect(0, 0, 10, 10)));
    EXPECT_EQ(at(px, 0, 0)[3], 0);
    EXPECT_TRUE(patch::transparencyDab(px, m, -100, 5, 0).isEmpty());
    EXPECT_TRUE(patch::cloneDab(px, m, 5, 500, 0, 0).isEmpty());
}

TEST(PatchBrush, WriteBackCopiesOnlyTheArea)
{
    patch::Pixels px = filled(6, 4, 9, 9, 9, 9);
    QImage image = img::create(6, 4);
    patch::writeBack(px, image.bits(), image.bytesPerLine(), QRect(1, 1, 3, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 2;
            EXPECT_EQ(image.pixel(x, y), inside ? 0x09090909u : 0u) << x << "," << y;
        }
    // An area reaching past the picture is clipped.
    patch::writeBack(px, image.bits(), image.bytesPerLine(), QRect(4, 2, 10, 10));
    EXPECT_EQ(image.pixel(5, 3), 0x09090909u);
}

TEST(PatchBrush, CopyPixelsTakesEveryRow)
{
    QImage image = img::create(5, 3);
    image.setPixel(4, 2, 0x12345678);
    patch::Pixels px;
    ASSERT_TRUE(patch::copyPixels(image, px));
    EXPECT_EQ(px.width, 5);
    EXPECT_EQ(px.height, 3);
    EXPECT_EQ(px.row(2)[16], 0x78);
    EXPECT_EQ(px.row(2)[19], 0x12);
    EXPECT_FALSE(patch::copyPixels(QImage(), px));
}
