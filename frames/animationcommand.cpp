#include "frames/animationcommand.h"

#include "ui/prompter.h"
#include "frames/animation.h"
#include "frames/demo.h"
#include "frames/framesynth.h"
#include "frames/runframe.h"
#include "model/vemodoc.h"

namespace {

// Computes the viewpoint frames with the frame dialog, then plays them.
void playViewpointFrames(CVemoDoc& doc, QWidget* owner)
{
    CDemo demo(frames::kAnimationFrameCount, owner);
    {
        // The dialog waits for its worker when it goes, before the
        // window that owns the frames can.
        CRunFrame run(owner);
        run.frameCount = frames::kAnimationFrameCount;
        run.firstLayer = doc.firstLayer;
        run.canvasWidth = doc.canvasWidth;
        run.canvasHeight = doc.canvasHeight;
        run.frames = &demo.frames;
        if (prompter().exec(run) != QDialog::Accepted)
            return;
    }
    prompter().exec(demo);
}

} // namespace

void OnSimulateFrames(CVemoDoc& doc, QWidget* owner)
{
    // The frames a lenticular print interlaces, whatever the layers are.
    if (!doc.firstLayer) {
        prompter().message(owner, QStringLiteral("没有可显示的图层！"));
        return;
    }
    playViewpointFrames(doc, owner);
}

void OnAnimation(CVemoDoc& doc, QWidget* owner)
{
    switch (frames::animationSource(doc.firstLayer)) {
    case frames::AnimationSource::None:
        return;
    case frames::AnimationSource::FlipBook: {
        CDemo demo(doc.topLayerCount(), owner);
        switch (frames::makeFlipBook(doc.lastLayer, doc.canvasWidth, doc.canvasHeight, demo.frames)) {
        case frames::FlipBookResult::NothingVisible:
            prompter().message(owner, QStringLiteral("没有可显示的图层！"));
            return;
        case frames::FlipBookResult::NoMemory:
            prompter().message(owner, QStringLiteral("内存不足！"));
            return;
        case frames::FlipBookResult::Ok:
            break;
        }
        prompter().exec(demo);
        return;
    }
    case frames::AnimationSource::FrameSequence:
        playViewpointFrames(doc, owner);
        return;
    }
}
