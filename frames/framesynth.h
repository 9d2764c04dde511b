#pragma once
// The frame sequence: the project seen from N viewpoints, from the left
// view (frame 0) to the right view (frame N − 1), as small previews for the
// animation window, each drawn by the viewpoint rule (view/viewpoint.h).

#include <QImage>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "view/viewpoint.h"
#include "view/viewpointdraw.h"

struct Layer;

namespace frames {

constexpr int kAnimationFrameCount = 15;
constexpr int kPreviewDpi = 96;
constexpr int kMaxFrameSide = 600;

// Frames are 96-dpi previews whose long side is held to 600 pixels; the
// resolution (frameWidth / canvasWidth) serves both axes.
struct FrameSize {
    int width = 0;
    int height = 0;
    float resolution = 0;
};
FrameSize frameSize(float canvasWidth, float canvasHeight);

// The depth warp of a contoured layer for frame k of a sequence whose last
// frame number is n: a new picture drawn into the layer's rectangle, or
// null to leave the layer out of that frame.
using LayerFrameRenderer = render::LayerWarp;

// The codes of a frame report.
enum FrameCode { FRAME_PROGRESS = 0, FRAME_DONE = 2, FRAME_NO_MEMORY = 4 };

// The inputs and outputs of one computation, shared between the dialog
// that starts it and the worker. The dialog sets running to 0 to interrupt;
// the worker looks at it once per frame, after reporting that frame.
struct FrameJob {
    int frameCount = kAnimationFrameCount;
    const Layer* firstLayer = nullptr;
    float canvasWidth = 6.0f;
    float canvasHeight = 9.0f;
    std::atomic<int> running{1};
    // Borrowed, owned by the animation window; entry k receives frame k and
    // stays null when its copy could not be made. Grown to frameCount entries.
    std::vector<QImage>* frames = nullptr;
    // report(percent, code), called on the worker's thread: after frame k
    // (100 × (k + 1) / N, FRAME_PROGRESS), once at the end (0, FRAME_DONE),
    // or only (0, FRAME_NO_MEMORY) when no frame bitmap can be made. A
    // window hands it on with a queued call.
    std::function<void(int percent, int code)> report;
    // The warp for contoured layers; empty means the depth warp.
    LayerFrameRenderer warp;
};

// The worker's procedure: 1 when it ran its loop (to the end or to an
// interruption), 0 when no frame bitmap could be made.
int ComputeFrames(FrameJob& job);

// Runs ComputeFrames on a thread of its own. The job must outlive it;
// destroying the worker waits for the end of the computation.
class FrameWorker {
public:
    FrameWorker() = default;
    ~FrameWorker();
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

    // False when a computation is still running or no thread could be started.
    bool start(FrameJob& job);
    // Waits for the end; the result of ComputeFrames (−1 when none ran).
    int wait();

private:
    std::thread m_thread;
    int m_result = -1;
};

} // namespace frames
