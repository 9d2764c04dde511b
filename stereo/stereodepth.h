#pragma once
// A depth map from a layer's own stereo pair: the two photographs are
// matched densely, and how far each pixel of the left one lies from its
// match in the right one becomes its depth, so that the map warps the left
// photograph into the right one and every viewpoint between.

#include <QImage>
#include <QString>

#include <atomic>

#include "model/depthmap.h"

namespace stereo {

// Pairs are matched at most this many pixels on the long side: a map is
// smooth and stretched over the picture anyway, and matching cost grows with
// the square of the size.
constexpr int kMaxMatchSide = 1280;

inline const char* const kNoPair = "the layer has no stereo pair (a left and a right picture)";
inline const char* const kNoMatch = "the two pictures could not be matched";
inline const char* const kNoMemory = "内存不足！";

// The map, with near and far such that in the right view (the frame shift
// rule on a canvas canvasWidth inches wide, the layer drawn rectWidth inches
// wide) each pixel moves to where its match lies in the right photograph.
// A null map with *message set when the pair is missing or cannot be matched.
DepthMap depthFromPair(const QImage& left, const QImage& right, double rectWidth, float canvasWidth,
                       QString* message);

} // namespace stereo
