#pragma once
// A small project that shows every kind of picture a viewpoint draws: a
// visible photograph at its own depth with a contoured region cut out of it
// and a PSD-like sub-layer over it (its contour not separated), a stereo
// pair and a layer with a depth map. 3 × 2 inches, so its frames are 288 × 192 pixels at 96 dpi.

#include <memory>

#include "contour/separation.h"
#include "tests/contour/contourfixture.h"
#include "tests/view/testlayers.h"

namespace testlayers {

struct ViewpointProject {
    static constexpr QRgb kPsdColour = 0xFF00FF00u;
    static constexpr QRgb kPairLeft = 0xFFFFFFFFu;
    static constexpr QRgb kPairRight = 0xFF0000FFu;

    Layer* photo = nullptr;
    Layer* region = nullptr;
    Layer* psd = nullptr;
    Layer* pair = nullptr;
    Layer* mapped = nullptr;
    bool separated = false;

    explicit ViewpointProject(CVemoDoc& doc)
    {
        doc.canvasWidth = 3;
        doc.canvasHeight = 2;
        // 100 photograph pixels per inch over the whole canvas; every picture
        // is opaque.
        photo = add(doc, "photo", {0, 0, 3, 2}, fixture::pattern(300, 200), 4);
        region = add(doc, "region", {0, 0, 1, 1}, QImage(), -6, LayerKind::Region, photo);
        region->contour = std::make_unique<ContourSet>();
        fixture::rectangle(*region->contour, 40, 50, 120, 150, 12);
        separated = separateLayer(*region, *photo) == SeparateResult::Separated;
        psd = add(doc, "psd", {1.6, 0.4, 0.8, 0.6}, solid(16, 12, kPsdColour), 10, LayerKind::PsdLayer, photo);
        // A contour drawn on it but never separated: no relief yet.
        psd->contour = std::make_unique<ContourSet>();
        pair = add(doc, "pair", {0.3, 1.3, 0.6, 0.5}, solid(6, 5, kPairLeft), 8, LayerKind::Pair);
        pair->rightImage = solid(6, 5, kPairRight);
        mapped = add(doc, "mapped", {2.2, 1.1, 0.7, 0.8}, fixture::pattern(70, 80, 9), 0);
        QImage ramp(35, 40, QImage::Format_Grayscale8);
        for (int y = 0; y < ramp.height(); ++y)
            for (int x = 0; x < ramp.width(); ++x)
                ramp.scanLine(y)[x] = uchar(x * 7);
        mapped->depthMap.picture = ramp;
        mapped->depthMap.near = -12;
        mapped->depthMap.far = 6;
    }
};

} // namespace testlayers
