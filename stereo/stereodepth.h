#pragma once
// A depth map from a layer's own stereo pair: the two photographs are
// matched densely, and how far each pixel of the left one lies from its
// match in the right one becomes its depth, so that the map warps the left
// photograph into the right one and every viewpoint between.
//
// Where to search comes from the pair itself: features seen in both
// photographs give the range of disparities, of either sign and any
// offset, so a pair set far behind or in front of the screen is matched
// as well as one around it.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

#include "model/depthmap.h"
#include "stereo/pairalign.h"   // kNoMemory

namespace stereo {

// The matching size is chosen so that dense matching (both directions)
// takes about this long on a pair of usual texture: larger pictures and
// wider ranges are matched smaller. Measured as cells (pixels × disparities
// searched) per matching pass.
constexpr double kCellsPerPass = 1.6e8;

// Matches further off their rows than this (median, picture pixels) mean
// the pair is not rectified: the map is still made, with a warning.
constexpr double kRectifiedRowPx = 1.0;

inline const char* const kNoPair = "the layer has no stereo pair (a left and a right picture)";
inline const char* const kNoMatch = "the two pictures could not be matched";
inline const char* const kFewFeatures =
    "the two pictures have too few features in common (too little texture, or not one scene)";

enum class Refusal { None, NoPair, TooFewMatches, NoMatch, NoMemory, Cancelled };

struct DepthOptions {
    const std::atomic<bool>* cancel = nullptr;   // true: stop soon, no map
    std::function<void(int percent)> progress;  // 0 … 100, from the thread that runs
};

struct PairDepth {
    DepthMap map;                 // null when refused
    Refusal refusal = Refusal::None;
    QString message;              // why refused, in English (the command line's words)
    int matches = 0;              // feature pairs of one scene
    double lowDisparityPx = 0;    // the range searched, left x − right x in picture pixels
    double highDisparityPx = 0;
    double rowErrorPx = 0;        // median |row difference| of the matches
    bool notRectified = false;    // rowErrorPx > kRectifiedRowPx: align first
    QSize matchedSize;            // the size the pair was matched at (the map's size)
};

// The map, with near and far such that in the right view (the frame shift
// rule on a canvas canvasWidth inches wide, the layer drawn rectWidth inches
// wide) each pixel moves to where its match lies in the right photograph.
// Both pictures the same size. Never changes its inputs.
PairDepth depthFromPair(const QImage& left, const QImage& right, double rectWidth, float canvasWidth,
                        const DepthOptions& options = {});

// Depth per pixel of disparity (left x − right x) of a picture `width`
// pixels wide drawn rectWidth inches wide on a canvas canvasWidth wide.
double depthPerDisparity(int width, double rectWidth, float canvasWidth);

} // namespace stereo
