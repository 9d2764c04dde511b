#include "frames/framesynth.h"

#include <QRectF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <system_error>

#include "contour/depthmapwarp.h"
#include "model/imaging.h"
#include "model/layer.h"
#include "view/scaledraw.h"

namespace frames {

namespace {

qint64 truncatedPixels(float v)
{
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
    size.resolution = size.width > 0 ? float(size.width / canvasWidth) : 0.0f;
    return size;
}

double FrameShift(int depth, float canvasWidth, int k, int n)
{
    if (n <= 1)
        return 0.0;
    return ((double(depth) * double(canvasWidth)) * double(k)) / (double(n - 1) * 200.0);
}

float frameX(float x, int depth, float canvasWidth, int k, int n)
{
    return float(FrameShift(depth, canvasWidth, k, n) + double(x));
}

std::vector<FrameLayer> frameLayers(const Layer* firstLayer)
{
    std::vector<FrameLayer> out;
    for (const Layer* top = firstLayer; top; top = top->next) {
        if (top->firstChild) {
            for (const Layer* sub = top->firstChild; sub; sub = sub->next)
                if (sub->visible)
                    out.push_back({sub, top});
        } else if (top->visible) {
            out.push_back({top, top});
        }
    }
    return out;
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
    if (job.frames && n > 0 && int(job.frames->size()) < n)
        job.frames->resize(size_t(n));
    const LayerFrameRenderer& warp = job.warp ? job.warp : LayerFrameRenderer(renderContouredLayer);
    const std::vector<FrameLayer> drawn = frameLayers(job.firstLayer);

    for (int k = 0; k < n; ++k) {
        std::vector<QImage> warped;
        warped.reserve(drawn.size());   // placements point into it
        std::vector<render::Placement> placements;
        placements.reserve(drawn.size());
        for (const FrameLayer& item : drawn) {
            const Layer& p = *item.layer;
            const QImage* image = &p.leftImage;
            if (p.contour) {
                warped.push_back(warp(*item.owner, p, k, n - 1));
                image = &warped.back();
            }
            if (image->isNull())
                continue;
            const QRectF rect(frameX(p.x, p.depth, job.canvasWidth, k, n), p.y, p.width, p.height);
            if (!p.depthMap.isNull()) {
                // The map's relief adds to the contour's, on the picture the frame shows.
                mapwarp::Placed mapped =
                    mapwarp::warpPlaced(*image, 0, image->height(), rect, p.depthMap, job.canvasWidth, k, n - 1);
                if (!mapped.image.isNull())
                    placements.push_back(render::Placement::holding(std::move(mapped.image), mapped.rect));
                continue;
            }
            placements.push_back({image, rect});
        }
        // A frame that runs out of memory while drawing is kept as far as it got.
        render::drawPlacements(placements, target, 0x00000000u);
        warped.clear();

        if (job.frames) {
            QImage copy = frame.copy();
            if (!copy.isNull())
                (*job.frames)[size_t(k)] = std::move(copy);
        }
        report(int(100LL * (k + 1) / n), FRAME_PROGRESS);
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
    if (m_thread.joinable())
        return false;
    m_result = -1;
    try {
        m_thread = std::thread([this, &job] { m_result = ComputeFrames(job); });
    } catch (const std::system_error&) {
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
