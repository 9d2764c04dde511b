#pragma once
// A copy of a project's layer tree for rendering off the user-interface
// thread. Images are shared, not copied (QImage copies on write), so taking
// a snapshot is cheap and later edits of the project never reach a render
// that is still running.

#include <memory>

class CVemoDoc;

// Settings, names, kinds, flags, rectangles, depths, images, depth maps,
// contours and spans of every layer: what the viewpoints draw.
std::unique_ptr<CVemoDoc> snapshotForRendering(const CVemoDoc& doc);

// One layer's part of the snapshot: a new, unlinked layer with the same
// values and shared images.
struct Layer;
Layer* copyLayerForDrawing(const Layer& layer);
