// The contour worker: one pass per job, jobs that come during a pass are
// not lost, and nothing runs once it is stopped.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <thread>

#include "contour/contourops.h"
#include "contour/contourworker.h"
#include "contour/separation.h"
#include "fixtures.h"
#include "model/vemodoc.h"

namespace {

// An owner with one contoured sub-layer: a closed square whose side
// positions lie `offset` pixels right of the front ones.
struct Project {
    CVemoDoc doc;
    Layer* owner;
    Layer* sub;

    explicit Project(int size = 300, float offset = 5)
    {
        owner = addTop(doc, QStringLiteral("owner"), QRectF(0, 0, size / 100.0, size / 100.0), coordImage(size, size));
        sub = addSub(owner, QStringLiteral("sub"), QRectF(0, 0, 1, 1), coordImage(100, 100));
        sub->contour = std::make_unique<ContourSet>();
        ContourSet& set = *sub->contour;
        currentOffset = offset;
        for (QPointF p : {QPointF(20, 20), QPointF(size - 40, 20), QPointF(size - 40, size - 40), QPointF(20, size - 40)})
            appendAnchor(set, View::Front, float(p.x()), float(p.y()));
        set.current->joinTo = set.root;
        currentOffset = 0;
    }

    PreviewJob job(QSize picture) const { return makePreviewJob(*owner, sub, picture, 100, 100); }
};

} // namespace

TEST(ContourWorker, RunsAPassPerJobOnCopiesAndAnnouncesIt)
{
    Project p;
    ContourWorker worker;
    QSignalSpy ready(&worker, &ContourWorker::contourReady);
    worker.start(p.job(QSize(300, 300)));
    worker.waitUntilIdle();
    EXPECT_EQ(worker.workerWaiting(), 1);
    EXPECT_EQ(worker.passCount(), 1);
    // The real sub-layer is not touched by the worker.
    EXPECT_TRUE(p.sub->spans.empty());
    std::optional<PreviewResult> result = worker.takeResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->target, p.sub);
    EXPECT_EQ(result->separation, SeparateResult::Separated);
    EXPECT_FALSE(result->spans.empty());
    ASSERT_FALSE(result->rightImage.isNull());
    ASSERT_EQ(result->picture.size(), QSize(300, 300));
    // The picture holds the right image, warped by the offset of 5.
    EXPECT_EQ(result->picture.pixel(60, 60), p.owner->leftImage.pixel(55, 60));
    // The dialog hands the outcome to the real sub-layer.
    const size_t spans = result->spans.size();
    takeOverSeparation(*result, *p.sub);
    EXPECT_EQ(p.sub->spans.size(), spans);
    EXPECT_EQ(p.sub->rightImage.cacheKey(), result->rightImage.cacheKey());
    EXPECT_FLOAT_EQ(p.sub->x, result->x);
    EXPECT_FLOAT_EQ(p.sub->width, result->width);
    EXPECT_FALSE(worker.takeResult());
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 1);
}

TEST(ContourWorker, AJobHandedOverDuringAPassRunsAfterIt)
{
    Project p(1500);   // a pass that takes a while
    ContourWorker worker;
    worker.start(p.job(QSize(1500, 1500)));
    while (!worker.isBusy() && worker.passCount() == 0)
        std::this_thread::yield();
    // While the first pass runs: several jobs; the latest one must win,
    // right after the pass.
    worker.wake(p.job(QSize(10, 10)));
    worker.wake(p.job(QSize(20, 20)));
    worker.wake(p.job(QSize(30, 30)));
    worker.waitUntilIdle();
    EXPECT_EQ(worker.passCount(), 2);
    std::optional<PreviewResult> result = worker.takeResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->picture.size(), QSize(30, 30));

    // A job handed over while it waits is run at once.
    const int passes = worker.passCount();
    worker.wake(p.job(QSize(40, 40)));
    worker.waitUntilIdle();
    EXPECT_EQ(worker.passCount(), passes + 1);
    EXPECT_EQ(worker.takeResult()->picture.size(), QSize(40, 40));
}

TEST(ContourWorker, NothingRunsAfterStop)
{
    Project p;
    ContourWorker worker;
    worker.start(p.job(QSize(300, 300)));
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    const int passes = worker.passCount();
    worker.wake(p.job(QSize(300, 300)));
    worker.waitUntilIdle();   // returns at once
    EXPECT_EQ(worker.passCount(), passes);
    EXPECT_LE(passes, 1);
}

TEST(ContourWorker, ARefusedSeparationLeavesThePictureAlone)
{
    Project p;
    p.sub->contour->root->sideX = 300;   // on the right edge: refused
    ContourWorker worker;
    worker.start(p.job(QSize(300, 300)));
    worker.waitUntilIdle();
    std::optional<PreviewResult> result = worker.takeResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->separation, SeparateResult::Refused);
    EXPECT_TRUE(result->picture.isNull());
}
