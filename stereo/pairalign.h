#pragma once
// Lines up the two photographs of a stereo pair: finds how the right image
// is turned, scaled and moved up or down against the left one by matching
// features, and resamples it so that every point lies on the row of its
// partner. Only rows are compared: horizontal disparity is the depth and
// stays as it was, so a pair that is already on its rows is left alone.

#include <QImage>
#include <QString>

class CVemoDoc;
struct Layer;

namespace stereo {

struct Alignment {
    bool ok = false;
    QString message;              // why it was refused; empty when ok
    int matches = 0;              // feature pairs of one scene (see featurematch.h)
    int inliers = 0;              // of those, the ones the fitted correction puts within a pixel of their row
    double rotationDeg = 0;       // how far the right image was turned, counter-clockwise on screen positive
    double scale = 1;             // how much larger the right image was
    double verticalPx = 0;        // how far down the right image was, at its centre
    double residualPx = 0;        // median |row difference| over all matches after correction
    double residualP95Px = 0;     // its 95th percentile
    double medianDisparityPx = 0; // median of left x − right x over all matches after correction
    bool changed = false;         // false: the pair was on its rows and `right` is the right image as it was
    QImage right;                 // the corrected right image, the size of the left one
};

// Fewer inliers than this and the fit is not trusted.
constexpr int kMinInliers = 12;

// A correction that moves no point of the picture further than this is
// not made: resampling would only soften the photograph.
constexpr double kNegligiblePx = 0.25;

// Both images the same size. Never changes its inputs.
Alignment alignPair(const QImage& left, const QImage& right);

// The layer depth that puts a disparity of the layer's picture (in its own
// pixels) on the print surface: the right view then moves the layer by
// exactly that much.
int depthForDisparity(double disparityPx, int imageWidth, float layerWidth, float canvasWidth);

// One alignment applied to a layer, kept whole so that it can be taken
// back (the undo history stores these).
struct AlignEdit {
    Layer* layer = nullptr;
    QImage oldRight, newRight;
    int oldDepth = 0, newDepth = 0;
    void apply() const;
    void revert() const;
};

// What a pair layer needs before it can be aligned; empty when it has it.
QString checkPairLayer(const Layer* layer);

inline const char* const kNotAPair = "图层没有大小相同的左右图，不能对齐！";
inline const char* const kTooFewMatches = "左右图匹配点太少（%1 个），无法对齐！";
inline const char* const kNoMemory = "内存不足！";

} // namespace stereo
