/*
 * Computes the viewpoint frame sequence. frameSize caps the preview size and derives one
 * resolution for both axes. ComputeFrames draws each viewpoint into a single shared bitmap through
 * one render target, copies it into job.frames, reports progress and then checks running.
 * FrameWorker runs ComputeFrames on its own std::thread; wait and the destructor join it.
 */
#include "frames/framesynth.h"

#include <QRectF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <system_error>

#include "model/imaging.h"
#include "model/layer.h"
#include "view/viewpointdraw.h"

namespace frames {

namespace {

qint64 truncatedPixels(float v)
{
    // NaN and negative values give 0. A width of 0 then makes the resolution 0, which
    // ComputeFrames refuses.
    if (!(v > 0))
        return 0;
    if (!(v < float(INT_MAX)))
        return INT_MAX;
    return qint64(v);
}

} // namespace

FrameSize frameSize(float canvasWidth, float canvasHeight)
{
    const qint64 w0 = truncatedPixels(canvasWidth * kPreviewDpi);
    const qint64 h0 = truncatedPixels(canvasHeight * kPreviewDpi);
    FrameSize size;
    // Example: 8 × 6 inches gives 768 × 576; the width is longer and over 600, so the height
    // becomes 576 × 600 / 768 = 450, the width 600, and the resolution 600 / 8 = 75. A square 960
    // × 960 takes the height branch and becomes 600 × 600.
    if (w0 > h0 && w0 > kMaxFrameSide) {
        size.height = int(h0 * kMaxFrameSide / w0);
        size.width = kMaxFrameSide;
    } else if (h0 > kMaxFrameSide) {
        size.width = int(w0 * kMaxFrameSide / h0);
        size.height = kMaxFrameSide;
    } else {
        size.width = int(w0);
        size.height = int(h0);
    }
    // Taken from the width alone; the height uses the same value.
    size.resolution = size.width > 0 ? float(size.width / canvasWidth) : 0.0f;
    return size;
}

int ComputeFrames(FrameJob& job)
{
    auto report = [&job](int percent, int code) {
        if (job.report)
            job.report(percent, code);
    };
    const FrameSize size = frameSize(job.canvasWidth, job.canvasHeight);
    QImage frame = img::create(size.width, size.height);
    if (frame.isNull() || !(size.resolution > 0) || !std::isfinite(size.resolution)) {
        report(0, FRAME_NO_MEMORY);
        return 0;
    }
    img::setDpi(frame, size.resolution, size.resolution);
    const render::RenderTarget target = render::RenderTarget::of(frame, size.resolution, size.resolution);

    const int n = job.frameCount;
    // Grown only, never shrunk.
    if (job.frames && n > 0 && int(job.frames->size()) < n)
        job.frames->resize(size_t(n));

    for (int k = 0; k < n; ++k) {
        // A frame that runs out of memory while drawing is kept as far as it
        // got; one whose pictures cannot even be listed stays empty.
        try {
            render::drawPlacements(render::viewpointPlacements(job.firstLayer, job.canvasWidth, k, n, job.warp), target,
                                   0x00000000u);
        } catch (const std::bad_alloc&) {
            // On failure the bitmap is cleared to transparent black, and that is what is copied
            // for this frame.
            frame.fill(0u);
        }

        if (job.frames) {
            QImage copy = frame.copy();
            if (!copy.isNull())
                (*job.frames)[size_t(k)] = std::move(copy);
        }
        // Example with n = 15: frame 0 reports 6 and the last reports 100. The 64-bit product
        // keeps large counts from overflowing.
        report(int(100LL * (k + 1) / n), FRAME_PROGRESS);
        // Checked only after the frame is stored and reported, so an interruption keeps every
        // frame already reported.
        if (job.running.load() == 0)
            break;
    }
    report(0, FRAME_DONE);
    return 1;
}

FrameWorker::~FrameWorker()
{
    wait();
}

bool FrameWorker::start(FrameJob& job)
{
    // A thread that has finished but has not been joined also blocks a restart; call wait first.
    if (m_thread.joinable())
        return false;
    m_result = -1;
    try {
        // The job is captured by reference and must outlive the thread; m_result is written on the
        // worker and read only after join.
        m_thread = std::thread([this, &job] { m_result = ComputeFrames(job); });
    } catch (const std::system_error&) {
        // std::thread throws std::system_error when no thread can be started; m_result then stays
        // −1.
        return false;
    }
    return true;
}

int FrameWorker::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_result;
}

} // namespace frames
