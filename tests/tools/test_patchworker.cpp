/*
 * Tests a worker that edits a QImage in place: each test builds a PatchWorker over a picture with
 * Inputs (zoom, scroll, brush, clone source and anchor, level), issues commands, and waits with
 * waitIdle or stop before reading pixels. Expected pixels come from converting zoomed area
 * coordinates to image pixels, or from running the patch dab functions directly on a copy.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "model/imaging.h"
#include "tools/patchbrush.h"
#include "tools/patchworker.h"

namespace {

// Each pixel's colour follows from its x and y, so a moved pixel shows; alpha is 255, so an erased
// pixel shows as alpha 0.
QImage gradient(int w, int h)
{
    QImage image = img::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = qRgba(x % 256, y % 256, (x + y) % 256, 255);
    return image;
}

} // namespace

TEST(PatchWorker, StartsWithTheBrushForTheZoom)
{
    QImage image = gradient(64, 64);
    PatchWorker::Inputs in;
    in.zoom = 0.5f;
    PatchWorker worker(image, in);
    // The worker's results are read only after it has gone idle.
    worker.waitIdle();
    EXPECT_TRUE(worker.hasPixels());
    // The brush grows as the zoom falls: 97 pixels at zoom 0.5, 49 at zoom 1.
    EXPECT_EQ(worker.brushSize(), 97);
    in.zoom = 1.0f;
    worker.issue(PatchWorker::RebuildBrush, in);
    worker.waitIdle();
    EXPECT_EQ(worker.brushSize(), 49);
}

TEST(PatchWorker, DabIsWrittenBackIntoThePicture)
{
    QImage image = gradient(100, 80);
    PatchWorker::Inputs in;
    in.zoom = 2.0f;            // brush 25 image pixels
    in.scrollX = 40;           // zoomed pixels
    in.scrollY = -20;
    in.brushX = 60;            // centre (60 + 40) / 2 = 50, (100 - 20) / 2 = 40
    in.brushY = 100;
    PatchWorker worker(image, in);
    worker.issue(PatchWorker::Erase, in);
    worker.waitIdle();
    EXPECT_EQ(qAlpha(image.pixel(50, 40)), 0);
    EXPECT_EQ(qAlpha(image.pixel(50 + 12, 40)), 255);   // edge of the 25-square: no effect
    EXPECT_EQ(qAlpha(image.pixel(50, 40 + 20)), 255);   // outside the square
}

TEST(PatchWorker, CloneOffsetIsTheZoomedAnchorToSourceDistance)
{
    QImage image = gradient(200, 100);
    const QRgb source = image.pixel(30, 20);
    PatchWorker::Inputs in;
    in.zoom = 0.5f;
    in.sourceX = 15, in.sourceY = 10;     // content coordinates: image (30, 20)
    in.anchorX = 65, in.anchorY = 30;     // offset (100, 40) image pixels
    in.brushX = 65, in.brushY = 30;       // dab at image (130, 60)
    PatchWorker worker(image, in);
    worker.issue(PatchWorker::Clone, in);
    worker.waitIdle();
    EXPECT_EQ(image.pixel(130, 60), source);
}

// Many dabs in a row, each handed over while the worker may still be busy
// with the one before: the picture must match the same dabs done in order.
TEST(PatchWorker, CommandsAreAppliedInOrder)
{
    QImage image = gradient(300, 200);
    patch::Pixels expected;
    ASSERT_TRUE(patch::copyPixels(image, expected));
    // The worker has to use this same zoom-1 mask for its dabs to match.
    const patch::BrushMask mask = patch::buildBrushMask(1.0f);

    PatchWorker::Inputs in;
    in.sourceX = 10, in.sourceY = 10, in.anchorX = 60, in.anchorY = 40;
    in.level = 90;
    PatchWorker worker(image, in);
    for (int i = 0; i < 300; ++i) {
        // The steps 7 and 13 spread the dabs over the picture, including its left and top edges.
        in.brushX = (i * 7) % 300;
        in.brushY = (i * 13) % 200;
        // Command values 1 to 3 in turn; the branches below read them as clone, erase and
        // transparency.
        const auto cmd = PatchWorker::Command(1 + i % 3);
        worker.issue(cmd, in);
        const int cx = PatchWorker::centreX(in), cy = PatchWorker::centreY(in);
        // The clone offset 50, 30 is anchor minus source at zoom 1.
        if (cmd == PatchWorker::Clone)
            patch::cloneDab(expected, mask, cx, cy, 50, 30);
        else if (cmd == PatchWorker::Erase)
            patch::eraseDab(expected, mask, cx, cy, 0, 20);
        else
            patch::transparencyDab(expected, mask, cx, cy, 90);
    }
    // Stop must leave every issued dab written before the picture is compared.
    worker.stop();
    QImage want = img::create(300, 200);
    patch::writeBack(expected, want.bits(), want.bytesPerLine(), QRect(0, 0, 300, 200));
    EXPECT_EQ(image, want);
}

TEST(PatchWorker, StopEndsTheThreadAndLaterCommandsAreIgnored)
{
    QImage image = gradient(50, 50);
    const QImage before = image.copy();
    {
        PatchWorker worker(image, PatchWorker::Inputs());
        worker.stop();
        // A second stop must be harmless.
        worker.stop();
        PatchWorker::Inputs in;
        in.brushX = in.brushY = 25;
        worker.issue(PatchWorker::Erase, in);
        // After stop, an issued command is not recorded.
        EXPECT_EQ(worker.command(), PatchWorker::Idle);
    }
    EXPECT_EQ(image, before);
    // Destroying a worker straight after starting it must not hang or crash.
    for (int i = 0; i < 20; ++i)
        PatchWorker quick(image, PatchWorker::Inputs());
}
