#pragma once
// One pass of the contour dialog's background work: separate the selected
// sub-layer again and compose the picture of the dialog's right pane.
//
// The pass runs on copies of the layers it reads (images are shared, not
// duplicated; contour sets are cloned), so the user can go on editing the
// real contour while it runs. The dialog takes the outcome over on its own
// thread.

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

#include "model/layer.h"

struct PreviewJob {
    std::unique_ptr<Layer> owner;                    // the owner's copy; its sub-layers are linked below it
    std::vector<std::unique_ptr<Layer>> subLayers;   // copies of the owner's sub-layers, in list order
    Layer* subLayer = nullptr;                       // the copy of the selected sub-layer, if any
    const Layer* target = nullptr;                   // the real sub-layer it stands for (identity only)
    QSize pictureSize;
    double dpiX = 0, dpiY = 0;                       // of the picture: owner pixels per canvas inch
};

struct PreviewResult {
    const Layer* target = nullptr;                   // null: no sub-layer was separated
    int separation = 1;                              // a SeparateResult
    // The separated sub-layer's state after the pass.
    std::vector<Span> spans;
    QImage leftImage, rightImage;
    float x = 0, y = 0, width = 0, height = 0;
    // The right pane's picture; null when it was not composed.
    QImage picture;
};

// Copies what a pass reads. `subLayer` is null or one of the owner's sub-layers.
PreviewJob makePreviewJob(const Layer& owner, const Layer* subLayer, QSize pictureSize, double dpiX, double dpiY);

// Separates the job's sub-layer (if any), then composes the picture unless
// the separation was refused or ran out of memory.
PreviewResult runPreviewPass(PreviewJob& job);

// The right pane's picture: opaque black; with no sub-layer selected and an
// owner right image, that image over the whole picture; else the right image
// of every sub-layer placed at its rectangle relative to the owner's.
// Null when it cannot be made.
QImage composeResultPicture(const Layer& owner, const Layer* subLayer, QSize size, double dpiX, double dpiY);

// Gives the real sub-layer the state the pass left its copy in.
void takeOverSeparation(PreviewResult& result, Layer& target);
