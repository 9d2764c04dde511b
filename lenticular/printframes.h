#pragma once
// The frames a lenticular print is interlaced from, described as the
// pictures each frame draws rather than as bitmaps: at poster size one
// frame is a gigabyte, so frames are only ever drawn a band of rows at a
// time, and only at the columns that show them.
//
// By layer: N viewpoints of the project, frame k drawn by the viewpoint rule
// like frame k of the animation's sequence, but at the print's resolution.
// By sequence: a flip picture; the visible top-level layers, last to first,
// each drawn alone at its place.

#include <QImage>
#include <QRectF>

#include <vector>

#include "view/scaledraw.h"

class CVemoDoc;
struct Layer;

namespace lenticular {

// What frame k draws over some rows. Placements point into images, which
// holds the warped pictures made for those rows.
struct FramePictures {
    std::vector<render::Placement> placements;
    std::vector<QImage> images;
};

class PrintFrames {
public:
    static PrintFrames byLayer(const CVemoDoc& doc, int frames);
    static PrintFrames bySequence(const CVemoDoc& doc);

    int count() const { return m_count; }
    // Whether every frame draws the same pictures whatever the rows (nothing warped).
    bool isFixed() const;
    // The pictures of frame k needed for picture rows y0 … y1 − 1 at dpiY.
    // A warped layer is made for just the rows those need.
    FramePictures pictures(int k, int y0, int y1, double dpiY) const;
    // The same for several frames at once (item i for frame ks[i]): a
    // layer's rows are made ready for its depth map once for all of them.
    std::vector<FramePictures> pictures(const std::vector<int>& ks, int y0, int y1, double dpiY) const;

private:
    struct Item {
        const Layer* layer = nullptr;
        const Layer* owner = nullptr;   // for the depth warp
        int warpedHeight = 0;           // rows of the warped picture; 0 when not warped
        bool contoured = false;         // warped by its contour
    };

    std::vector<Item> m_items;   // by layer: all frames; by sequence: item k is frame k
    bool m_sequence = false;
    int m_count = 0;
    float m_canvasWidth = 0;
};

} // namespace lenticular
